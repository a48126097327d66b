/*
 * Keeps typed values under keys in two ways: TReg in an ini file through QSettings, TMemRegistry
 * in lists of sections that turn into ini text and back. In TReg, OpenKey sets the current key,
 * and reads and writes pass through value() and setValue(), which join that key and the encoded
 * name; changes gather in QSettings and the destructor syncs them. In TMemRegistry they go through
 * find() and write() on the section OpenKey chose, with values held as text. TReg raises an error
 * for a missing value, where TMemRegistry gives a default.
 */
#include "Reg.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writing and reading share these formats, so they have to change together: 5 March 2024 becomes
// "05.03.2024". Text in another form reads back as an invalid date.
const char *const dateFormat = "dd.MM.yyyy";
const char *const timeFormat = "hh:mm:ss";
const char *const dateTimeFormat = "dd.MM.yyyy hh:mm:ss";

// Key and value names may hold any character, '/' among them (a database path
// names the value of its credentials); the settings file uses '/' between
// groups, so names are stored percent-encoded.
QString encodeName(const QString &name)
{
    // Spaces stay as they are; the whole result is ASCII, so Latin-1 loses nothing. "A/B c"
    // becomes "A%2FB c".
    return QString::fromLatin1(name.toUtf8().toPercentEncoding(" "));
}

QString decodeName(const QString &stored)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(stored.toLatin1()));
}

// "\Software\A/B" becomes "Software/A%2FB": the parts are encoded one by one, so the joining '/'
// stays the only real separator.
QString storedKey(const QString &path)
{
    QStringList parts;
    for (const QString &part : path.split('\\', Qt::SkipEmptyParts))
        parts << encodeName(part);
    return parts.join('/');
}

// Creates what is missing of a folder path, each new folder 0700.
void makePrivatePath(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.exists())
        return;
    makePrivatePath(info.path());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
}

// The user's settings hold stored database credentials: their folder is
// 0700 and the file 0600 before the first byte is written, so that no moment
// exists in which another user may open it. A folder or file left wider by
// an older release is tightened before anything is written to it.
void preparePrivateStore(const QString &file)
{
    const QString folder = QFileInfo(file).path();
    makePrivatePath(folder);
    const QByteArray folderName = QFile::encodeName(folder);
    struct stat status {};
    if (::stat(folderName.constData(), &status) == 0 && (status.st_mode & 077))
        ::chmod(folderName.constData(), 0700);
    // The mode given to open counts only for a file it creates; one already there is corrected
    // through the descriptor below.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return; // QSettings reports the file as not writable
    if (::fstat(fd, &status) == 0 && (status.st_mode & 077))
        ::fchmod(fd, 0600);
    ::close(fd);
}

[[noreturn]] void fail(const QString &what, const QString &name)
{
    // The two-argument arg() fills both places in one pass, so a name that itself holds "%1" or
    // "%2" comes through unchanged.
    throw ERegistryException(QStringLiteral("%1: %2").arg(what, name).toStdString());
}

} // namespace

QString TReg::StoreFile(RootKey root)
{
    if (root == RootKey::LocalMachine) {
        const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
        // The list runs from the user's folder to the system-wide ones, so the last is the
        // machine's; a sole entry is taken as it is.
        return (folders.size() > 1 ? folders.last() : folders.value(0)) + QStringLiteral("/gardix/machine.ini");
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/gardix/user.ini");
}

TReg::TReg(RootKey root) : m_root(root)
{
    const QString file = StoreFile(root);
    if (root == RootKey::CurrentUser)
        preparePrivateStore(file);
    else
        QDir().mkpath(QFileInfo(file).path());
    m_store = std::make_unique<QSettings>(file, QSettings::IniFormat);
}

// Leaves m_store null. The base reads, writes, ValueExists and OpenKey rely on a store, so
// TMemRegistry overrides each of them, and a new virtual one needs an override there too.
TReg::TReg(NoStore) {}

TReg::~TReg()
{
    // Rewritten through a temporary file that takes the file's own mode.
    if (m_store)
        m_store->sync();
}

QString TReg::resolve(const QString &key) const
{
    // With "Software\A" open, "B" gives "Software\A\B" and "\B" gives "B"; doubled or trailing
    // backslashes drop out of the key.
    if (key.startsWith('\\') || m_current.isEmpty())
        return key.split('\\', Qt::SkipEmptyParts).join('\\');
    return m_current + '\\' + key.split('\\', Qt::SkipEmptyParts).join('\\');
}

bool TReg::OpenKey(const QString &key, bool canCreate)
{
    const QString path = resolve(key);
    // What other programs wrote meanwhile is read in; this object's own
    // changes wait, so that a run of keys costs one write of the file.
    if (!m_unwritten)
        m_store->sync();
    // The leading '\' keeps KeyExists from putting the current key in front of a path that already
    // has it.
    if (!KeyExists('\\' + path)) {
        if (!canCreate)
            return false;
        // A key exists once it has an entry; an empty marker keeps empty keys.
        m_store->setValue(storedKey(path) + QStringLiteral("/.key"), true);
        // From the first change on, OpenKey no longer syncs for the rest of this object's life.
        m_unwritten = true;
    }
    // Set only on success, so a failed open leaves the earlier key current.
    m_current = path;
    return true;
}

void TReg::CloseKey()
{
    m_current.clear();
}

// A memory registry has no keys of its own beyond its sections.
bool TReg::KeyExists(const QString &key)
{
    if (!m_store)
        return false;
    m_store->beginGroup(storedKey(resolve(key)));
    // allKeys() looks through the whole subtree, so a key holding nothing but subkeys exists too.
    const bool exists = !m_store->allKeys().isEmpty();
    m_store->endGroup();
    return exists;
}

bool TReg::DeleteKey(const QString &key)
{
    if (!m_store)
        return false;
    const QString path = resolve(key);
    if (!KeyExists('\\' + path))
        return false;
    m_store->remove(storedKey(path));
    m_unwritten = true;
    return true;
}

bool TReg::DeleteValue(const QString &name)
{
    if (!m_store || !ValueExists(name))
        return false;
    // The marker of a key made by OpenKey stays, so the key outlives its last value.
    m_store->remove(storedKey(m_current) + '/' + encodeName(name));
    m_unwritten = true;
    return true;
}

QStringList TReg::GetKeyNames()
{
    if (!m_store)
        return {};
    m_store->beginGroup(storedKey(m_current));
    QStringList names;
    for (const QString &group : m_store->childGroups())
        names << decodeName(group);
    m_store->endGroup();
    return names;
}

QStringList TReg::GetValueNames()
{
    if (!m_store)
        return {};
    m_store->beginGroup(storedKey(m_current));
    QStringList names;
    for (const QString &key : m_store->childKeys())
        if (key != QLatin1String(".key"))
            names << decodeName(key);
    m_store->endGroup();
    return names;
}

QVariant TReg::value(const QString &name)
{
    const QVariant stored = m_store->value(storedKey(m_current) + '/' + encodeName(name));
    if (!stored.isValid())
        fail(QStringLiteral("No value"), name);
    return stored;
}

void TReg::setValue(const QString &name, const QVariant &value)
{
    m_store->setValue(storedKey(m_current) + '/' + encodeName(name), value);
    m_unwritten = true;
}

bool TReg::ValueExists(const QString &name)
{
    return m_store->contains(storedKey(m_current) + '/' + encodeName(name));
}

int TReg::ReadInteger(const QString &name)
{
    bool ok = false;
    const int result = value(name).toInt(&ok);
    if (!ok)
        fail(QStringLiteral("Not an integer"), name);
    return result;
}

bool TReg::ReadBool(const QString &name)
{
    return ReadInteger(name) != 0;
}

double TReg::ReadFloat(const QString &name)
{
    bool ok = false;
    const double result = value(name).toDouble(&ok);
    if (!ok)
        fail(QStringLiteral("Not a number"), name);
    return result;
}

qint64 TReg::ReadCurrency(const QString &name)
{
    // Rounding, not cutting off, keeps a product just under a whole number from losing a unit:
    // 12.34 gives 123400.
    return qint64(std::llround(ReadFloat(name) * 10000));
}

QString TReg::ReadString(const QString &name)
{
    return value(name).toString();
}

QDate TReg::ReadDate(const QString &name)
{
    return ReadDateTime(name).date();
}

QTime TReg::ReadTime(const QString &name)
{
    return ReadDateTime(name).time();
}

QDateTime TReg::ReadDateTime(const QString &name)
{
    const QDateTime result = value(name).toDateTime();
    if (!result.isValid())
        fail(QStringLiteral("Not a date"), name);
    return result;
}

int TReg::ReadBinaryData(const QString &name, void *buffer, int bufSize)
{
    const QByteArray bytes = value(name).toByteArray();
    // At most bufSize bytes are copied, and the rest of a larger buffer is untouched: 5 stored
    // bytes in a buffer of 8 give 5.
    const int count = int(qMin<qsizetype>(bytes.size(), bufSize));
    std::memcpy(buffer, bytes.constData(), size_t(count));
    return count;
}

void TReg::WriteInteger(const QString &name, int value) { setValue(name, value); }
// Stored as 0 or 1 because ReadBool goes through ReadInteger, which would reject the text "true".
void TReg::WriteBool(const QString &name, bool value) { setValue(name, int(value)); }
void TReg::WriteFloat(const QString &name, double value) { setValue(name, value); }
void TReg::WriteCurrency(const QString &name, qint64 value) { setValue(name, double(value) / 10000); }
void TReg::WriteString(const QString &name, const QString &value) { setValue(name, value); }
void TReg::WriteExpandString(const QString &name, const QString &value) { setValue(name, value); }
// startOfDay() gives the first moment that exists, even where a clock change skips midnight;
// ReadDate keeps just the date.
void TReg::WriteDate(const QString &name, const QDate &value) { setValue(name, value.startOfDay()); }
// The date is only a carrier that makes a valid date-time; ReadTime drops it.
void TReg::WriteTime(const QString &name, const QTime &value) { setValue(name, QDateTime(QDate(1899, 12, 30), value)); }
void TReg::WriteDateTime(const QString &name, const QDateTime &value) { setValue(name, value); }

void TReg::WriteBinaryData(const QString &name, const void *buffer, int bufSize)
{
    setValue(name, QByteArray(static_cast<const char *>(buffer), bufSize));
}

// TMemRegistry

TMemRegistry::TMemRegistry() : TReg(NoStore{}) {}

// Finds the current section or appends it, so a section appears with its first write and not with
// OpenKey. The reference holds only until m_sections changes.
TMemRegistry::Section &TMemRegistry::section()
{
    for (Section &s : m_sections)
        if (s.name.compare(m_section, Qt::CaseInsensitive) == 0)
            return s;
    m_sections.append({m_section, {}});
    return m_sections.last();
}

// Gives a pointer into the store, to be used before the next change, or null. With duplicate
// names, which SetAsString lets in, the first one counts.
const QString *TMemRegistry::find(const QString &name) const
{
    for (const Section &s : m_sections) {
        if (s.name.compare(m_section, Qt::CaseInsensitive) != 0)
            continue;
        for (const Entry &entry : s.values)
            if (!entry.plain && entry.name.compare(name, Qt::CaseInsensitive) == 0)
                return &entry.value;
    }
    return nullptr;
}

// Replaces the first entry of the name where it stands, so its place in AsString() and the name's
// first spelling stay.
void TMemRegistry::write(const QString &name, const QString &text)
{
    Section &s = section();
    for (Entry &entry : s.values) {
        if (!entry.plain && entry.name.compare(name, Qt::CaseInsensitive) == 0) {
            entry.value = text;
            return;
        }
    }
    s.values.append({name, text, false});
}

// Succeeds even for an unknown section; nothing is created, and canCreate plays no part.
bool TMemRegistry::OpenKey(const QString &key, bool)
{
    m_section = key; // literally: "\Font" and "Font" are two sections
    return true;
}

bool TMemRegistry::ValueExists(const QString &name)
{
    return find(name) != nullptr;
}

QString TMemRegistry::ReadString(const QString &name)
{
    const QString *text = find(name);
    return text ? *text : QString();
}

int TMemRegistry::ReadInteger(const QString &name)
{
    const QString text = ReadString(name).trimmed();
    bool ok = false;
    int value = 0;
    // "0x1F" and "$1F" both give 31; text that is no number, or one too large for int, gives 0.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else if (text.startsWith('$'))
        value = text.mid(1).toInt(&ok, 16);
    else
        value = text.toInt(&ok);
    return ok ? value : 0;
}

bool TMemRegistry::ReadBool(const QString &name)
{
    return ReadInteger(name) != 0;
}

double TMemRegistry::ReadFloat(const QString &name)
{
    bool ok = false;
    // The default locale governs both directions: where the comma is the decimal sign, WriteFloat
    // stores 1.5 as "1,5".
    const double value = QLocale().toDouble(ReadString(name), &ok);
    return ok ? value : 0;
}

qint64 TMemRegistry::ReadCurrency(const QString &name)
{
    return qint64(std::llround(ReadFloat(name) * 10000));
}

QDate TMemRegistry::ReadDate(const QString &name)
{
    return QDate::fromString(ReadString(name), QString::fromLatin1(dateFormat));
}

QTime TMemRegistry::ReadTime(const QString &name)
{
    return QTime::fromString(ReadString(name), QString::fromLatin1(timeFormat));
}

QDateTime TMemRegistry::ReadDateTime(const QString &name)
{
    return QDateTime::fromString(ReadString(name), QString::fromLatin1(dateTimeFormat));
}

// Nothing stores binary values in a memory registry; the bytes are kept as
// Latin-1 characters, which give them back unchanged.
int TMemRegistry::ReadBinaryData(const QString &name, void *buffer, int bufSize)
{
    const QByteArray bytes = ReadString(name).toLatin1();
    if (bytes.isEmpty())
        return bufSize;
    const int count = int(qMin<qsizetype>(bytes.size(), bufSize));
    std::memcpy(buffer, bytes.constData(), size_t(count));
    return count;
}

void TMemRegistry::WriteBinaryData(const QString &name, const void *buffer, int bufSize)
{
    write(name, QString::fromLatin1(static_cast<const char *>(buffer), bufSize));
}

void TMemRegistry::WriteInteger(const QString &name, int value) { write(name, QString::number(value)); }
void TMemRegistry::WriteBool(const QString &name, bool value) { write(name, value ? "1" : "0"); }
void TMemRegistry::WriteFloat(const QString &name, double value) { write(name, QLocale().toString(value, 'g', 15)); }
void TMemRegistry::WriteCurrency(const QString &name, qint64 value) { WriteFloat(name, double(value) / 10000); }
void TMemRegistry::WriteString(const QString &name, const QString &value) { write(name, value); }
void TMemRegistry::WriteExpandString(const QString &name, const QString &value) { write(name, value); }
void TMemRegistry::WriteDate(const QString &name, const QDate &value) { write(name, value.toString(dateFormat)); }
// Milliseconds are lost: 08:05:09.250 is stored as "08:05:09".
void TMemRegistry::WriteTime(const QString &name, const QTime &value) { write(name, value.toString(timeFormat)); }
void TMemRegistry::WriteDateTime(const QString &name, const QDateTime &value)
{
    write(name, value.toString(QString::fromLatin1(dateTimeFormat)));
}

// A section "Font" holding Size 8 gives "[Font]", "Size=8" and an empty line, each ended by CR LF.
QString TMemRegistry::AsString() const
{
    QString text;
    for (const Section &s : m_sections) {
        text += '[' + s.name + "]\r\n";
        for (const Entry &entry : s.values)
            text += (entry.plain ? entry.name : entry.name + '=' + entry.value) + "\r\n";
        text += QStringLiteral("\r\n");
    }
    return text;
}

// Reading a text replaces the store, not the key the caller has open.
void TMemRegistry::SetAsString(const QString &text)
{
    // m_section serves as the reading cursor below, because section() looks there; the guard puts
    // the caller's key back on every way out.
    const QString current = m_section;
    const auto keepKey = qScopeGuard([this, current] { m_section = current; });
    m_sections.clear();
    m_section.clear();
    bool inSection = false;
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
    for (const QString &raw : normalised.split('\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            m_section = line.mid(1, line.size() - 2).trimmed();
            // Enters the section even when no values follow; a repeated heading continues the
            // earlier one.
            section();
            inSection = true;
            continue;
        }
        // Lines ahead of the first heading are ignored. A flag is needed because "[]" is a heading
        // too and leaves m_section empty.
        if (!inSection)
            continue;
        // The first '=' divides: "Path=a=b" gives the name "Path" and the value "a=b".
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            section().values.append({line, QString(), true});
        else
            section().values.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), false});
    }
}
