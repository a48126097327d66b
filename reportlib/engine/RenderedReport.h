#pragma once
#include "ReportLimits.h"
#include "ReportTemplate.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QVariant>

#include <iterator>
#include <memory>

class RenderedPageFile;

// A chart as laid out: its kind, series and captions from the template;
// one label per category, and per series one value per category (NaN where
// the value was empty).
struct RenderedChart
{
    ReportChart definition;
    QStringList categories;
    QList<QList<double>> values;
};

// What drawing and the exports read of a placed object: its kind, name,
// font, colours, frame, alignment, wrapping, picture stretch, barcode and
// gradient. A long report holds one per item: it keeps none of the
// template's fields, texts or pictures besides.
struct RenderedLook
{
    RenderedLook() = default;
    RenderedLook(const ReportObject &object);

    ObjectKind kind = ObjectKind::Text;
    QString name;
    QString fontName = QStringLiteral("Arial");
    double fontSize = 10; // points
    int fontStyle = 0;    // FontStyleBit
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    bool stretchImage = true;
    bool barcodeText = true;
    bool gradientVertical = false;
    int frame = 0; // FrameSide bits
    int barcodeType = 20;
    double frameWidth = 0.2;
    QColor color = Qt::black;
    QColor fill; // invalid: transparent
    QColor frameColor = Qt::black;
    QColor endColor = Qt::white;

    QFont font() const { return ReportFont(fontName, fontSize, fontStyle); }
};

// One object placed on a prepared page: its fields evaluated, its place in
// millimetres from the page's top left corner.
struct RenderedItem
{
    RenderedLook look;
    BandType band = BandType::MasterData;
    bool checked = false; // CheckBox: its state
    // A header printed again where its page or its table goes on (a page
    // header on the pages after its first, a cross-tab's column captions
    // over its later rows): the exports that write the rows once leave it out.
    bool repeated = false;
    QRectF rect;
    QString text;      // Text and Barcode: the evaluated text; RichText: the HTML
    // Text that is one field: the number, date or time it printed, for the
    // exports that keep a value's kind; invalid for any other text.
    QVariant value;
    QImage image;      // Picture: the stored or the field's image
    std::shared_ptr<const RenderedChart> chart;

    // Whether the item says something in words, and what: texts, barcodes
    // and cross-tab cells their text, rich text without its formatting, a
    // check box "Да" or "Нет". Exports that write texts and the search take it.
    bool hasText() const;
    QString plainText() const;
};

struct RenderedPage
{
    QSizeF size; // mm
    QList<RenderedItem> items;
};

// The pages of a prepared report, in order. They stay in memory up to a
// bound on their size; past it the oldest finished pages go to a temporary
// file of their own and are read back one at a time when asked for, so that
// a report of a million rows can be prepared, previewed, searched, printed
// and exported in the memory of a few hundred pages.
// Reading gives a page by value: its items are shared, so a page in memory
// costs nothing to hand over, and it comes const, so that walking its items
// never copies them and an item found on a page in memory stays where it is.
// Writing through operator[], first() or last() brings a page back into
// memory for good. Copies share the file, which lives until the last of
// them goes; each copy keeps its own list of pages.
class RenderedPages
{
public:
    RenderedPages();

    // Past this many bytes (roughly) of pages in memory, pages added from
    // now on push the oldest ones out to the file.
    void setMemoryBound(qint64 bytes) { m_memoryBound = bytes; }

    qsizetype size() const { return m_slots.size(); }
    bool isEmpty() const { return m_slots.isEmpty(); }
    const RenderedPage at(qsizetype index) const;
    const RenderedPage value(qsizetype index) const;
    const RenderedPage operator[](qsizetype index) const { return at(index); }
    const RenderedPage first() const { return at(0); }
    const RenderedPage last() const { return at(size() - 1); }
    RenderedPage &operator[](qsizetype index) { return held(index); }
    RenderedPage &first() { return held(0); }
    RenderedPage &last() { return held(size() - 1); }

    void append(const RenderedPage &page);

    // Replaces a text in every item's text, on the pages in the file as
    // they are read back (the page count, once the last page is made).
    void replaceInTexts(const QString &from, const QString &to);

    // How many pages are in the file and not in memory.
    qsizetype pagesInFile() const;

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = RenderedPage;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = const RenderedPage;
        const_iterator(const RenderedPages *pages, qsizetype index) : m_pages(pages), m_index(index) {}
        const RenderedPage operator*() const { return m_pages->at(m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator &other) const = default;

    private:
        const RenderedPages *m_pages;
        qsizetype m_index;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Slot
    {
        RenderedPage page;   // the items are empty while the page is in the file
        qint64 offset = -1;  // where it is in the file; -1: in memory
        qint64 length = 0;
        qint64 bytes = 0;    // its rough size while in memory and finished
    };
    struct Replacement
    {
        QString from, to;
    };

    RenderedPage &held(qsizetype index);
    RenderedPage read(const Slot &slot) const;
    void keepWithinBound();

    QList<Slot> m_slots;
    std::shared_ptr<RenderedPageFile> m_file;
    QList<Replacement> m_replacements;
    qint64 m_memoryBound;
    qint64 m_bytesInMemory = 0;
    qsizetype m_firstInMemory = 0; // pages before it went to the file, unless brought back
};

struct RenderedReport
{
    QString name;
    RenderedPages pages;
    // Fields of the template that name a column their dataset lacks (printed empty).
    QStringList unknownFields;
    // Fields that failed to evaluate, with their objects (printed empty):
    // ReportScript::fieldErrors.
    QStringList fieldErrors;
};
