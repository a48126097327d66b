// basmar-paradox-reader: reads one Paradox table for the database manager's
// data transfer and sends its fields and records on standard output. It runs
// apart so that a damaged table can only hang or break this program, which
// the manager then ends.
#include "ParadoxReader.h"

#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: basmar-paradox-reader TABLE.db\n", stderr);
        return 2;
    }
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 2;
    const int result = WriteParadoxRows(QFile::decodeName(argv[1]), out);
    out.flush();
    return result;
}
