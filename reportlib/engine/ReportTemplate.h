#pragma once
// A report template: our own XML format kept in ".fr3" files. The root
// element's start tag stands on one line and carries the report's name and
// description as "ReportOptions.Name" and "ReportOptions.Description.Text",
// so that a report list can read them without loading the whole template.
//
//   <LodrinReport Version="1" ReportOptions.Name="..." ReportOptions.Description.Text="...">
//   <Picture Format="png">base64</Picture>
//   <DataSet Name="Events" SQL="select ..."/>
//   <Page Width="210" Height="297" LeftMargin="10" ...>
//     <Band Type="MasterData" DataSet="Events" Height="6" Stretch="1">
//       <Text Left="0" Top="0" Width="30" Height="6" ...>[Events.NAME]</Text>
//     </Band>
//     <Band Type="DetailData" DataSet="Keys" MasterField="ID" DetailField="PCARD" Height="5">...</Band>
//     <Band Type="ReportSummary" Height="60">
//       <RichText Left="0" Top="0" Width="90" Height="10">&lt;b&gt;Итого:&lt;/b&gt; [Count#]</RichText>
//       <CheckBox Left="95" Top="0" Width="5" Height="5" DataField="Events.PASSED"/>
//       <Gradient Left="0" Top="12" Width="190" Height="4" Fill="#ffffff" EndColor="#3050a0" Direction="Vertical"/>
//       <Chart Left="0" Top="20" Width="190" Height="40" Type="Bar" DataSet="Totals" Category="Totals.DEPT"
//              Title="..." XTitle="..." YTitle="..." Legend="1"><Series Name="Проходы" Value="Totals.CNT"/></Chart>
//     </Band>
//   </Page>
//   <DialogPage Name="Period" Caption="Период" Width="320" Height="150">
//     <Label Left="10" Top="12" Width="60" Height="22">С</Label>
//     <DateEdit Name="DateFrom" Left="80" Top="10" Width="120" Height="24">01.03.2024</DateEdit>
//     <ComboBox Name="Dept" Items="Охрана&#10;Склад" .../>  <Edit .../>  <CheckBox .../>
//     <Button Kind="OK" ...>ОК</Button> <Button Kind="Cancel" ...>Отмена</Button>
//   </DialogPage>
//   </LodrinReport>
//
// Lengths are millimetres, colours "#rrggbb" (empty: none). Texts hold fields
// in square brackets, evaluated by ReportScript.
#include "ReportLimits.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class BandType { ReportTitle, PageHeader, GroupHeader, MasterData, DetailData, GroupFooter, ReportSummary, PageFooter };

enum class ObjectKind { Text, Picture, Line, Barcode, CrossTab, RichText, CheckBox, Gradient, Chart };

enum class ChartType { Bar, Line, Pie };

// Font style bits as the hosts hand them: 1 bold, 2 italic, 4 underline, 8 strike-out.
enum FontStyleBit { StyleBold = 1, StyleItalic = 2, StyleUnderline = 4, StyleStrikeOut = 8 };

// Sides of a frame.
enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

// A cross-tab: the rows of a dataset spread into a matrix, one cell per
// (row key, column key), with the column keys as its header. Rows and
// columns keep the order in which their keys first come; a cell shows its
// value unchanged, and a value that is an image is drawn in proportion
// inside its cell. Columns are as wide as their texts up to maxColumnWidth,
// or as the width field says; those that do not fit the page go on further
// pages, across and then down, each page repeating the header, unless
// fitWidth shrinks the columns and their fonts to the page's width. A key's
// characters of code 0 are not printed: they keep equal captions apart as
// columns of their own.
struct ReportCrossTab
{
    QString dataSet;
    QString rowField, columnField, cellField;
    // Fields giving a cell's fill colour (0x00BBGGRR) and font style bits; 0 none.
    QString colorField, styleField;
    // A field giving its column's width (mm), read from the column's first
    // cell; 0 or none: as wide as the column's texts.
    QString widthField;
    double maxColumnWidth = 60; // mm
    bool fitWidth = false;
    // The header's look; the cells take the object's own.
    double headerFontSize = 10;
    QColor headerColor = Qt::black;
    QColor headerFill;
    QColor headerFrameColor = Qt::black;
};

// One series of a chart: its name in the legend and the expression giving
// its value for each row (or each print of a band).
struct ReportChartSeries
{
    QString name;
    QString value;
};

// A chart over the rows of a dataset, or over the values a band had each
// time it was printed (a group footer's totals, say): one category per row
// or print, its label the category expression's value.
struct ReportChart
{
    ChartType type = ChartType::Bar;
    QString dataSet;
    QString band; // used when dataSet is empty
    QString category;
    QList<ReportChartSeries> series;
    QString title, xTitle, yTitle;
    bool legend = true;
};

struct ReportObject
{
    ObjectKind kind = ObjectKind::Text;
    QString name;
    double left = 0, top = 0, width = 0, height = 0;
    // Text: the text with [fields]; Barcode: the encoded text with [fields];
    // RichText: HTML with [fields], whose values are inserted as plain text.
    QString text;
    // Off: the text is printed as it stands, brackets and all.
    bool allowExpressions = true;
    QString fontName = QStringLiteral("Arial");
    double fontSize = 10; // points
    int fontStyle = 0;    // FontStyleBit
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    QColor color = Qt::black;
    QColor fill;          // invalid: transparent
    int frame = 0;        // FrameSide bits
    QColor frameColor = Qt::black;
    double frameWidth = 0.2;
    // Picture: the stored image, or a field whose value is an image (a photo).
    // RichText: a field whose value is the HTML (used instead of the text).
    // CheckBox: the field or expression whose value checks the box.
    QByteArray imageData;
    QString dataField;
    bool stretchImage = true;
    // Barcode: libzint's symbology number (8 = Code 39, 20 = Code 128, 58 = QR),
    // and whether a linear code prints its text under the bars.
    int barcodeType = 20;
    bool barcodeText = true;
    // CrossTab: its dataset, fields and header; its rows are at least height high.
    ReportCrossTab cross;
    // Gradient: from fill to endColor, left to right or top to bottom.
    QColor endColor = Qt::white;
    bool gradientVertical = false;
    // Chart: its data, kind and captions.
    ReportChart chart;

    QFont font() const;
};

struct ReportBand
{
    BandType type = BandType::MasterData;
    QString name;
    double height = 10;
    // Master and detail data: the dataset walked; Group header: the
    // expression whose change starts a new group.
    QString dataSet;
    QString condition;
    // Detail data: printed under each master row for the rows of its
    // dataset whose detailField equals the master row's masterField.
    QString masterField, detailField;
    // Grows to fit its word-wrapped texts; objects reaching its bottom grow with it.
    bool stretch = false;
    // Master data: fields of the dataset giving a row's fill colour (0x00BBGGRR,
    // 0 none) and font style bits, as a grid shows them.
    QString rowColorField;
    QString rowStyleField;
    QList<ReportObject> objects;
};

struct ReportPage
{
    QString name = QStringLiteral("Page1");
    double width = 210, height = 297;
    double leftMargin = 10, topMargin = 10, rightMargin = 10, bottomMargin = 10;
    bool landscape = false;
    QList<ReportBand> bands;

    double printableWidth() const { return width - leftMargin - rightMargin; }
    // The first band of the type, or none.
    const ReportBand *band(BandType type) const;
};

// A page of the template shown before the report is built: its controls'
// values reach the fields' scripts as Dialog.NAME and the datasets' SQL as
// the parameter :NAME. Places and sizes are pixels.
enum class DialogControlKind { Label, Edit, DateEdit, ComboBox, CheckBox, Button };

struct ReportDialogControl
{
    DialogControlKind kind = DialogControlKind::Label;
    QString name;
    int left = 0, top = 0, width = 100, height = 24;
    // Label, check box and button: the caption; Edit, ComboBox: the initial
    // text; DateEdit: the initial date "dd.MM.yyyy" (empty: today).
    QString text;
    QStringList items;  // ComboBox: its choices
    bool checked = false; // CheckBox: initially checked
    bool cancel = false;  // Button: Cancel instead of OK
};

struct ReportDialogPage
{
    QString name = QStringLiteral("Dialog1");
    QString caption;
    int width = 320, height = 160;
    QList<ReportDialogControl> controls;
};

// A dataset the report reads from the library's connection.
struct ReportDataSetDef
{
    QString name;
    QString sql;
};

struct ReportTemplate
{
    QString name;
    QString description;
    QByteArray picture;       // image file contents; empty: none
    QString pictureFormat;    // "png", "jpg", ...
    bool printDialog = true;  // printing asks for the printer first
    QList<ReportDataSetDef> dataSets;
    QList<ReportPage> pages;
    QList<ReportDialogPage> dialogs;
};

// Loading and saving; load errors raise ReportError with a readable text.
ReportTemplate LoadReportTemplate(const QString &fileName);
ReportTemplate ParseReportTemplate(const QByteArray &xml);
// A template file larger than MaxTemplateBytes raises ReportError unread.
void RefuseOversizedTemplate(const QString &fileName, qint64 size);
QByteArray SerializeReportTemplate(const ReportTemplate &report);
void SaveReportTemplate(const ReportTemplate &report, const QString &fileName);

// The names of the band types, object kinds and dialog controls as the template writes them.
QString ObjectKindName(ObjectKind kind);
QString BandTypeName(BandType type);
QString DialogControlKindName(DialogControlKind kind);
std::optional<BandType> BandTypeFromName(const QString &name);

// The font of a family, size in points (10 when none) and FontStyleBit bits.
QFont ReportFont(const QString &family, double points, int styleBits);

// Colours as the hosts hand them (0x00BBGGRR) and back.
QColor ColorFromValue(qint64 value);
