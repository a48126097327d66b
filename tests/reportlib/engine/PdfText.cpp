/*
 * Has pdftotext write to standard output ("-") and takes the text from there, waiting up to 30
 * seconds.
 */
#include "PdfText.h"

#include <QProcess>

QString PdfText(const QString &fileName)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), fileName, QStringLiteral("-")});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}
