#pragma once
#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <memory>
#include <stdexcept>

class QSettings;

// A failed registry operation: a missing value or one that does not convert.
class ERegistryException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Registry access in place of the platform's registry: keys such as
// "Software\Gardix\Cards" holding typed values, kept in a settings file per root: the
// user's in his configuration folder, the machine's in the machine-wide one.
// A key given with a leading '\' is taken from the root, any other from the
// current key, as the platform's registry did. The reads and writes are
// virtual so that the settings routines can work against TMemRegistry too.
class TReg
{
public:
    enum class RootKey { CurrentUser, LocalMachine };

    explicit TReg(RootKey root = RootKey::CurrentUser);
    virtual ~TReg();
    TReg(const TReg &) = delete;
    TReg &operator=(const TReg &) = delete;

    RootKey rootKey() const { return m_root; }
    QString CurrentPath() const { return m_current; }

    virtual bool OpenKey(const QString &key, bool canCreate);
    bool OpenKeyReadOnly(const QString &key) { return OpenKey(key, false); }
    void CloseKey();
    bool KeyExists(const QString &key);
    bool DeleteKey(const QString &key);
    bool DeleteValue(const QString &name);
    QStringList GetKeyNames();
    QStringList GetValueNames();

    // Reads raise ERegistryException for a missing value or one that does not convert.
    virtual qint64 ReadCurrency(const QString &name);   // fixed point, 4 decimals
    virtual int ReadBinaryData(const QString &name, void *buffer, int bufSize);
    virtual bool ReadBool(const QString &name);
    virtual QDate ReadDate(const QString &name);
    virtual QDateTime ReadDateTime(const QString &name);
    virtual double ReadFloat(const QString &name);
    virtual int ReadInteger(const QString &name);
    virtual QString ReadString(const QString &name);
    virtual QTime ReadTime(const QString &name);
    virtual bool ValueExists(const QString &name);
    virtual void WriteCurrency(const QString &name, qint64 value);
    virtual void WriteBinaryData(const QString &name, const void *buffer, int bufSize);
    virtual void WriteBool(const QString &name, bool value);
    virtual void WriteDate(const QString &name, const QDate &value);
    virtual void WriteDateTime(const QString &name, const QDateTime &value);
    virtual void WriteFloat(const QString &name, double value);
    virtual void WriteInteger(const QString &name, int value);
    virtual void WriteString(const QString &name, const QString &value);
    virtual void WriteExpandString(const QString &name, const QString &value);
    virtual void WriteTime(const QString &name, const QTime &value);

    TReg *Self() { return this; }

    // The file that holds a root's keys (for tests and diagnostics).
    static QString StoreFile(RootKey root);

protected:
    // For TMemRegistry: no settings file behind the object.
    struct NoStore {};
    explicit TReg(NoStore);

private:
    QString resolve(const QString &key) const;
    QVariant value(const QString &name);
    void setValue(const QString &name, const QVariant &value);

    RootKey m_root = RootKey::CurrentUser;
    std::unique_ptr<QSettings> m_store;
    QString m_current;
    // Changes not yet in the file: written once, when the object goes (or by
    // the event loop before), rather than the whole file again for each key.
    bool m_unwritten = false;
};

// Reads a stored value into target. A missing value, or one that does not
// convert (a hand-edited store), leaves target as it is; true when read.
template <typename T>
bool ReadIfStored(TReg &reg, const QString &name, T (TReg::*read)(const QString &), T &target)
{
    if (!reg.ValueExists(name))
        return false;
    try {
        target = (reg.*read)(name);
    } catch (const ERegistryException &) {
        return false;
    }
    return true;
}

// A TReg that keeps everything in memory as ini text, so that a grid layout
// can travel inside the database: the grid routines write into it as into the
// registry, and AsString takes the whole content out or puts it back.
// Sections and values keep the order of their first writing; names compare
// without regard to case. Reads of missing values give defaults, never errors.
class TMemRegistry : public TReg
{
public:
    TMemRegistry();

    QString AsString() const;
    void SetAsString(const QString &text);

    bool OpenKey(const QString &key, bool canCreate) override;
    qint64 ReadCurrency(const QString &name) override;
    int ReadBinaryData(const QString &name, void *buffer, int bufSize) override;
    bool ReadBool(const QString &name) override;
    QDate ReadDate(const QString &name) override;
    QDateTime ReadDateTime(const QString &name) override;
    double ReadFloat(const QString &name) override;
    int ReadInteger(const QString &name) override;
    QString ReadString(const QString &name) override;
    QTime ReadTime(const QString &name) override;
    bool ValueExists(const QString &name) override;
    void WriteCurrency(const QString &name, qint64 value) override;
    void WriteBinaryData(const QString &name, const void *buffer, int bufSize) override;
    void WriteBool(const QString &name, bool value) override;
    void WriteDate(const QString &name, const QDate &value) override;
    void WriteDateTime(const QString &name, const QDateTime &value) override;
    void WriteFloat(const QString &name, double value) override;
    void WriteInteger(const QString &name, int value) override;
    void WriteString(const QString &name, const QString &value) override;
    void WriteExpandString(const QString &name, const QString &value) override;
    void WriteTime(const QString &name, const QTime &value) override;

private:
    struct Entry
    {
        QString name;
        QString value;
        bool plain = false; // a line without '=', kept as it stood
    };
    struct Section
    {
        QString name;
        QList<Entry> values;
    };
    Section &section();
    const QString *find(const QString &name) const;
    void write(const QString &name, const QString &text);

    QList<Section> m_sections;
    QString m_section;
};
