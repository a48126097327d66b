#pragma once
#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class QTreeWidget;
class QWidget;
class TReg;

// Per-user settings of forms kept in the settings store under the program's
// key: window placement and splitter positions under <key>\<form>\<user id>,
// fonts under a key of their own.

// A font as the settings store keeps it: the platform's font values plus its colour.
struct TFontSettings
{
    QString name;
    int charset = 1;
    int size = 8;
    QColor color = Qt::black;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    static TFontSettings fromFont(const QFont &font, const QColor &color = Qt::black);
    QFont toFont() const;
};

// A control that keeps a layout of its own under its form's settings key
// (the data grids do); the form's settings load and save it with the form.
class StoredLayout
{
public:
    virtual ~StoredLayout() = default;
    virtual void LoadLayout(const QString &formKey, TReg &reg) = 0;
    virtual void SaveLayout(const QString &formKey, TReg &reg) = 0;
};

// Placement (and, for a form seen for the first time, centred: a main
// window 7/8 by 4/5 of its screen, any other window a size of its own
// within that), splitter positions and the layouts of its
// controls that keep one (StoredLayout).
void LoadFormSettings(QWidget *form, const QString &key);
void SaveFormSettings(QWidget *form, const QString &key);

// How a tree's expanded nodes become text and back (the tree routines own
// the nodes' keys); the program sets it once. Without it trees keep no state.
struct TTreeListAccess
{
    std::function<QString(QTreeWidget *)> get;
    std::function<void(QTreeWidget *, const QString &)> set;
};
void SetTreeListAccess(TTreeListAccess access);

// A font key: "Name", "Charset", "Size", "Color", "fsBold", "fsItalic",
// "fsUnderline", "fsStrikeOut". Without a registry object one is made for the
// call. Load applies the values that exist; true when the key existed.
bool LoadFontSettings(TFontSettings &font, const QString &key, TReg *reg = nullptr);
void SaveFontSettings(const TFontSettings &font, const QString &key, TReg *reg = nullptr);

// Sets a font's name and size; with a reference font the size keeps its
// distance to the reference's. Returns the resulting size.
int ApplyFont(TFontSettings &font, const QString &name, int size, const TFontSettings *reference = nullptr);

// Fingerprints of layouts (CRC-32 chains over the values, complemented), so
// that an unchanged layout is neither re-applied nor re-written.
int GetStrCRC(const QString &text, int crc);
int GetFontCRC(const TFontSettings &font);
