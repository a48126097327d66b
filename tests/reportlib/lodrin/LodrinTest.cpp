// The report library loaded by file name, as the report tools load it, and
// driven through its exports by a scripted host.
#include "FormsTestHost.h"
#include "PdfText.h"
#include "PrivateSettings.h"
#include "ReportLimits.h"
#include "ReportPreviewWatch.h"
#include "Reg.h"
#include "TemplateDatabase.h"
#include "Win1251.h"
#include "Zentor.h"

#include <QApplication>
#include <QDateTime>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QDir>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLibrary>
#include <QLineEdit>
#include <QFileDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>

namespace {

using ReportExport = int32_t (*)(void *, void *, const char *, const char *, const char *, TCallBack, intptr_t);
using InfoExport = const char *(*)(const char *, const char *, const char *);
using CloseExport = int32_t (*)();
using ModeExport = int32_t (*)(void *, void *, const char *, const char *, int32_t, TCallBack, intptr_t);

struct Lodrin
{
    QLibrary library{QStringLiteral(LODRIN_LIBRARY)};
    ReportExport show = reinterpret_cast<ReportExport>(library.resolve("ShowReport"));
    ReportExport print = reinterpret_cast<ReportExport>(library.resolve("PrintReport"));
    ReportExport design = reinterpret_cast<ReportExport>(library.resolve("DesignReport"));
    CloseExport close = reinterpret_cast<CloseExport>(library.resolve("CloseReport"));
    InfoExport name = reinterpret_cast<InfoExport>(library.resolve("GetReportName"));
    InfoExport hint = reinterpret_cast<InfoExport>(library.resolve("GetReportHint"));
    InfoExport picture = reinterpret_cast<InfoExport>(library.resolve("GetReportPicture"));
    ModeExport maket = reinterpret_cast<ModeExport>(library.resolve("ShowMaket"));
    ModeExport workTab = reinterpret_cast<ModeExport>(library.resolve("ShowWorkTab"));
    ModeExport workVed = reinterpret_cast<ModeExport>(library.resolve("ShowWorkVed"));
};

// A host of a grid: rows of texts under captions; column 2 is left out of
// the report (the host answers nil for it). Every request is noted as its
// letter followed by its argument when that is a number.
class ScriptedHost
{
public:
    QStringList captions{QStringLiteral("Фамилия"), QStringLiteral("Имя и отчество"), QStringLiteral("Скрыт"),
                         QStringLiteral("Отдел")};
    QList<QStringList> rows;
    int stopAtRow = -1;       // "-" answers 1 from that row on
    bool throwOnValue = false; // "v" raises
    // Answers of the connection requests.
    QByteArray database, parameters;
    QStringList requests;
    QStringList statusTexts;
    // Run at each "-" once the rows are walked (the preview is open).
    std::function<void()> whilePreviewOpen;
    // "-" answers 1 once this says so.
    std::function<bool()> stopNow;
    // The selection a template may take: "[", "]" (day numbers) and "f"
    // (a text; a grid host answers its font size when there is none).
    int dayFrom = 0, dayTo = 0;
    QByteArray filter;
    // The values a host gives a template's dialog pages ("Q", NAME=VALUE
    // lines) and whether nobody is there to ask ("q").
    QByteArray dialogValues;
    bool unattended = false;

    static intptr_t callBack(void *, uintptr_t lpInfo, intptr_t lParam, intptr_t lpData)
    {
        return reinterpret_cast<ScriptedHost *>(lpData)->answer(char(lParam), lpInfo);
    }
    intptr_t info() { return reinterpret_cast<intptr_t>(this); }

    int count(const QString &request) const { return int(requests.count(request)); }

private:
    intptr_t text(const QByteArray &value)
    {
        m_text = value;
        return m_text.isEmpty() ? 0 : reinterpret_cast<intptr_t>(m_text.constData());
    }

    intptr_t answer(char letter, uintptr_t argument)
    {
        const bool numbered = QByteArray("vCW").contains(letter);
        requests << QString(QLatin1Char(letter)) + (numbered ? QString::number(argument) : QString());
        switch (letter) {
        case '-':
            if (whilePreviewOpen && m_row >= rows.size())
                whilePreviewOpen();
            if (stopNow && stopNow())
                return 1;
            return stopAtRow >= 0 && m_row >= stopAtRow ? 1 : 0;
        case 't': return 9;
        case 'f': return filter.isEmpty() ? 9 : text(filter);
        case '[': return dayFrom;
        case ']': return dayTo;
        case 'F': m_row = 0; return 0;
        case 'N': ++m_row; return 0;
        case 'E': return m_row >= rows.size() ? 1 : 0;
        case 'R': return rows.size();
        case 'C': return argument < uintptr_t(captions.size()) ? text(toWin1251(captions.at(argument))) : -1;
        case 'W': return 170; // wide enough for the longest value in one line, whatever the font
        case 'c': return m_row == 1 ? 0x00CCFF : 0;
        case 's': return m_row == 1 ? 1 : 0;
        case 'v': {
            if (throwOnValue)
                throw std::runtime_error("host failure");
            if (argument >= uintptr_t(captions.size()))
                return -1;
            if (argument == 2)
                return 0;
            m_valueText = toWin1251(rows.at(m_row).value(int(argument)));
            m_value = TVarData{};
            m_value.VType = varString;
            m_value.VString = m_valueText.constData();
            return reinterpret_cast<intptr_t>(&m_value);
        }
        case 'Q': return text(dialogValues);
        case 'q': return unattended ? 1 : 0;
        case 'S': statusTexts << fromWin1251(QByteArray(reinterpret_cast<const char *>(argument))); return 0;
        case 'D': return text(database);
        case 'P': return text(parameters);
        default: return 0;
        }
    }

    int m_row = 0;
    QByteArray m_text, m_valueText;
    TVarData m_value{};
};

QWidget *topLevel(const char *objectName)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(objectName) && widget->isVisible())
            return widget;
    return nullptr;
}

class LodrinTest : public ::testing::Test
{
protected:
    // Once the library's window is open (and ready): saves what it shows as
    // a PDF (the preview) or the template (the designer), then closes it.
    void saveAndCloseWhenOpen(const char *window, const char *method, const QString &fileName, bool *saved,
                              std::function<bool()> ready = [] { return true; })
    {
        auto *timer = new QTimer(&timers);
        QObject::connect(timer, &QTimer::timeout, timer, [=, this] {
            QWidget *widget = topLevel(window);
            if (!widget || !ready())
                return;
            // A preview shows its first pages while the rest are laid out.
            bool complete = true;
            QMetaObject::invokeMethod(widget, "isComplete", Q_RETURN_ARG(bool, complete));
            if (!complete)
                return;
            shownTitle = widget->windowTitle();
            QMetaObject::invokeMethod(widget, method, Q_RETURN_ARG(bool, *saved), Q_ARG(QString, fileName));
            QMetaObject::invokeMethod(widget, "reject");
            timer->stop();
        });
        timer->start(20);
    }

    QString file(const QString &name, const QByteArray &contents)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(contents);
        return path;
    }

    // Shows the report and returns the text of the PDF its preview saved.
    QString previewText(ScriptedHost &host, const QString &rKey, const QString &title, const QString &templateFile,
                        int32_t *result = nullptr)
    {
        const QString pdf = dir.filePath(QStringLiteral("preview.pdf"));
        return previewInto(pdf, host, rKey, title, templateFile, result) ? PdfText(pdf) : QString();
    }

    // Shows the report and saves what its preview shows into the file; true when saved.
    bool previewInto(const QString &file, ScriptedHost &host, const QString &rKey, const QString &title,
                     const QString &templateFile, int32_t *result = nullptr)
    {
        QFile::remove(file);
        bool saved = false;
        // Closed once the open preview has asked the host whether to stop.
        const int stopChecks = host.count(QStringLiteral("-")) + int(host.rows.size());
        saveAndCloseWhenOpen("ReportPreview", "exportTo", file, &saved,
                             [&host, stopChecks] { return host.count(QStringLiteral("-")) > stopChecks; });
        const QByteArray key = toWin1251(rKey), caption = toWin1251(title), name = toWin1251(templateFile);
        const int32_t answer = lodrin.show(nullptr, nullptr, key.constData(), caption.constData(),
                                           templateFile.isEmpty() ? nullptr : name.constData(), ScriptedHost::callBack,
                                           host.info());
        if (result)
            *result = answer;
        return saved;
    }

    PrivateSettings settings;
    QTemporaryDir dir;
    Lodrin lodrin;
    QObject timers; // the watchers of one case end with it
    QString shownTitle;
};

const QByteArray cardsTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Владельцы &#34;карт&#34; &#38; ключи" ReportOptions.Description.Text="Список владельцев&#13;&#10;по фамилиям">
<DataSet Name="Cards" SQL="select NAME1, NAME2 from CARDS where ID &gt; 0 order by NAME1"/>
<Page>
  <Band Type="MasterData" DataSet="Cards" Height="6"><Text Left="0" Top="0" Width="100" Height="6">[Cards.NAME1] [Cards.NAME2]</Text></Band>
  <Band Type="PageFooter" Height="6"><Text Left="0" Top="0" Width="190" Height="6">Стр. [Page#] из [TotalPages#]</Text></Band>
</Page>
</LodrinReport>
)";

TEST_F(LodrinTest, LibraryExportsTheReportFunctionsByName)
{
    ASSERT_TRUE(lodrin.library.isLoaded()) << lodrin.library.errorString().toStdString();
    for (const void *function : {(void *)lodrin.show, (void *)lodrin.print, (void *)lodrin.design, (void *)lodrin.close,
                                 (void *)lodrin.name, (void *)lodrin.hint, (void *)lodrin.picture})
        EXPECT_NE(function, nullptr);
    EXPECT_EQ(lodrin.close(), -1); // no window open
}

TEST_F(LodrinTest, NameDescriptionAndPictureComeFromTheTemplateWithoutRenderingIt)
{
    const QString path = file(QStringLiteral("cards.fr3"), cardsTemplate);
    const QByteArray name = toWin1251(path);
    const QByteArray title = toWin1251(QStringLiteral("Заголовок"));
    EXPECT_EQ(fromWin1251(lodrin.name("key", title.constData(), name.constData())), QStringLiteral("Владельцы \"карт\" & ключи"));
    EXPECT_EQ(fromWin1251(lodrin.hint("key", title.constData(), name.constData())), QStringLiteral("Список владельцев\r\nпо фамилиям"));
    // No picture: a path where nothing was written.
    const QString picture = fromWin1251(lodrin.picture("key", title.constData(), name.constData()));
    EXPECT_FALSE(picture.isEmpty());
    EXPECT_FALSE(QFile::exists(picture));

    // A template without a name answers the title; a file that is no template answers the title too.
    QByteArray unnamed = cardsTemplate;
    unnamed.replace("ReportOptions.Name=\"Владельцы &#34;карт&#34; &#38; ключи\" ", "");
    const QByteArray unnamedPath = toWin1251(file(QStringLiteral("unnamed.fr3"), unnamed));
    EXPECT_EQ(fromWin1251(lodrin.name("key", title.constData(), unnamedPath.constData())), QStringLiteral("Заголовок"));
    const QByteArray sheet = toWin1251(file(QStringLiteral("table.xls"), "not a template"));
    EXPECT_EQ(fromWin1251(lodrin.name("key", title.constData(), sheet.constData())), QStringLiteral("Заголовок"));
    // No file at all, or one that cannot be read: nil.
    EXPECT_EQ(lodrin.name("key", title.constData(), nullptr), nullptr);
    EXPECT_EQ(lodrin.hint("key", title.constData(), toWin1251(dir.filePath("missing.fr3")).constData()), nullptr);
}

TEST_F(LodrinTest, PictureIsWrittenWithItsOwnExtensionAndLongNamesAreCut)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    image.save(&buffer, "PNG");
    QByteArray withPicture = cardsTemplate;
    withPicture.replace("<DataSet", "<Picture Format=\"png\">" + png.toBase64() + "</Picture>\n<DataSet");
    withPicture.replace("Владельцы &#34;карт&#34; &#38; ключи", QByteArray(5000, 'x'));
    const QByteArray path = toWin1251(file(QStringLiteral("picture.fr3"), withPicture));

    const QString picture = fromWin1251(lodrin.picture("key", "Картинка", path.constData()));
    EXPECT_TRUE(picture.endsWith(QStringLiteral(".png"))) << picture.toStdString();
    EXPECT_EQ(QImage(picture).pixelColor(0, 0), QColor(Qt::red));
    QFile::remove(picture);
    EXPECT_EQ(std::strlen(lodrin.name("key", "Картинка", path.constData())), 4096u);
}

TEST_F(LodrinTest, GridReportAsksEveryLetterInOrderAndListsTheShownColumns)
{
    ScriptedHost host;
    host.rows = {{QStringLiteral("Иванов"), QStringLiteral("Иван Иванович"), QString(), QStringLiteral("Охрана")},
                 {QStringLiteral("Петров"), QStringLiteral("Пётр Петрович"), QString(), QStringLiteral("Склад")},
                 {QStringLiteral("Сидоров"), QStringLiteral("Сидор"), QString(), QStringLiteral("Охрана")}};
    int32_t result = 0;
    const QString text = previewText(host, QStringLiteral("Software\\Gardix\\Test\\FRT"), QStringLiteral("Владельцы карт"),
                                     QString(), &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(shownTitle, QStringLiteral("Владельцы карт")) << "a window of its own takes the title";
    for (const char *expected : {"Владельцы карт", "Фамилия", "Имя и отчество", "Отдел", "Иванов", "Пётр Петрович",
                                 "Склад", "Сидоров", "Стр. 1 из 1", "Отчет сформирован"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Скрыт")));

    // The walk: sizes, first row and count, then per row stop check, values
    // (captions and widths the first time), colour, style and next.
    const QStringList start = host.requests.mid(0, 4);
    EXPECT_EQ(start, (QStringList{"t", "f", "F", "R"}));
    const QStringList firstRow = host.requests.mid(4, 15);
    EXPECT_EQ(firstRow, (QStringList{"E", "-", "v0", "C0", "W0", "v1", "C1", "W1", "v2", "v3", "C3", "W3", "v4", "c", "s"}));
    EXPECT_EQ(host.count("C3"), 1); // captions are asked once
    EXPECT_EQ(host.count("N"), 3);
    EXPECT_EQ(host.count("v0"), 3);
    // Progress went to the host's status line: no preview existed yet.
    ASSERT_GE(host.statusTexts.size(), 4);
    EXPECT_EQ(host.statusTexts.last(), QStringLiteral("Готово"));
    EXPECT_EQ(host.statusTexts.first(), QStringLiteral("Строка 1 из 3"));
}

// The grid's cells go through the cross-tab: two columns captioned alike
// stay two columns, and a row's colour fills its cells.
TEST_F(LodrinTest, GridReportKeepsLikeCaptionsApartAndFillsColouredRows)
{
    ScriptedHost host;
    host.captions = {QStringLiteral("Фамилия"), QStringLiteral("Фамилия"), QStringLiteral("Скрыт"), QStringLiteral("Отдел")};
    host.rows = {{QStringLiteral("Иванов"), QStringLiteral("Петров"), QString(), QStringLiteral("Охрана")},
                 {QStringLiteral("Сидоров"), QStringLiteral("Орлов"), QString(), QStringLiteral("Склад")}};
    const QString rKey = QStringLiteral("Software\\Gardix\\Test\\Cross");
    const QString text = previewText(host, rKey, QStringLiteral("Двойные"), QString());
    EXPECT_EQ(text.count(QStringLiteral("Фамилия")), 2) << text.toStdString();
    for (const char *expected : {"Иванов", "Петров", "Сидоров", "Орлов", "Склад"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;

    const QString png = dir.filePath(QStringLiteral("grid.png"));
    ASSERT_TRUE(previewInto(png, host, rKey, QStringLiteral("Двойные"), QString()));
    const QImage page(png);
    if (const QString folder = qEnvironmentVariable("GARDIX_SHOTS"); !folder.isEmpty())
        page.save(QDir(folder).filePath(QStringLiteral("GridReportCrossTab.png")));
    // The second row's colour 0x00CCFF (blue, green, red) fills its cells.
    int filled = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            filled += page.pixelColor(x, y) == QColor(0xFF, 0xCC, 0x00) ? 1 : 0;
    EXPECT_GT(filled, 1000);
}

TEST_F(LodrinTest, HostThatStopsBeforeTheFirstRowGetsNoPreview)
{
    ScriptedHost host;
    host.rows = {{QStringLiteral("Иванов")}};
    host.stopAtRow = 0;
    bool saved = false;
    saveAndCloseWhenOpen("ReportPreview", "exportTo", dir.filePath("never.pdf"), &saved);
    EXPECT_EQ(lodrin.show(nullptr, nullptr, "key", "Title", nullptr, ScriptedHost::callBack, host.info()), -1);
    EXPECT_EQ(host.count("v0"), 0);
    EXPECT_FALSE(saved);
}

const QByteArray endlessTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Без конца">
<Page>
  <Band Type="MasterData" Height="6"><Text Left="0" Top="0" Width="100" Height="6">[(function(){var i=0;while(true){i++;}})()]</Text></Band>
</Page>
</LodrinReport>
)";

// A field whose script never returns is stopped by the host's stop and by
// the cancel of the progress window, inside the script's time budget, as a
// stop: the export answers done and no preview opens. Past the budget the
// field would only print empty and the report go on to its preview.
class LodrinStopTest : public LodrinTest
{
protected:
    // Shows the endless template; `stop` answers whether the stop is due
    // (and asks it, when it is the operator's). With hostStops the host's
    // "-" answers 1 from then on. The time from the stop to the export's end.
    qint64 msecsFromStopToEnd(const std::function<bool()> &stop, bool hostStops, int32_t *result)
    {
        bool previewed = false;
        saveAndCloseWhenOpen("ReportPreview", "exportTo", dir.filePath("never.pdf"), &previewed);
        const QByteArray path = toWin1251(file(QStringLiteral("endless.fr3"), endlessTemplate));
        QElapsedTimer stopped;
        auto *timer = new QTimer(&timers);
        QObject::connect(timer, &QTimer::timeout, timer, [&] {
            if (!stopped.isValid() && stop())
                stopped.start();
        });
        timer->start(10);
        ScriptedHost host;
        if (hostStops)
            host.stopNow = [&stopped] { return stopped.isValid(); };
        *result = lodrin.show(nullptr, nullptr, "key", "Без конца", path.constData(), ScriptedHost::callBack, host.info());
        EXPECT_FALSE(previewed);
        return stopped.isValid() ? stopped.elapsed() : -1;
    }

    QElapsedTimer running;
};

TEST_F(LodrinStopTest, HostsStopEndsAScriptThatNeverReturns)
{
    int32_t result = 0;
    running.start();
    const qint64 afterStop = msecsFromStopToEnd([this] { return running.elapsed() > 300; }, true, &result);
    EXPECT_EQ(result, -1);
    ASSERT_GE(afterStop, 0);
    EXPECT_LT(afterStop, ReportLimits().scriptBudget.count());
}

TEST_F(LodrinStopTest, ProgressWindowsCancelEndsAScriptThatNeverReturns)
{
    int32_t result = 0;
    const qint64 afterStop = msecsFromStopToEnd(
        [] {
            QWidget *progress = topLevel("ReportProgress");
            auto *cancel = progress ? progress->findChild<QPushButton *>() : nullptr;
            if (!cancel)
                return false;
            // A picture for a look by eye, only when GARDIX_SHOTS names a folder.
            if (const QString folder = qEnvironmentVariable("GARDIX_SHOTS"); !folder.isEmpty())
                progress->grab().save(QDir(folder).filePath(QStringLiteral("ReportProgress.png")));
            cancel->click();
            return true;
        },
        false, &result);
    EXPECT_EQ(result, -1);
    ASSERT_GE(afterStop, 0);
    EXPECT_LT(afterStop, ReportLimits().scriptBudget.count());
}

TEST_F(LodrinTest, CloseReportClosesTheOpenPreview)
{
    ScriptedHost host;
    host.rows = {{QStringLiteral("Иванов")}};
    int32_t closed = 0;
    host.whilePreviewOpen = [&] {
        if (!closed)
            closed = lodrin.close();
    };
    // Should the preview stay open, it is closed after a while and the case fails.
    bool saved = false;
    saveAndCloseWhenOpen("ReportPreview", "exportTo", dir.filePath("late.pdf"), &saved,
                         [started = QDateTime::currentDateTime()] { return started.secsTo(QDateTime::currentDateTime()) > 5; });
    EXPECT_EQ(lodrin.show(nullptr, nullptr, "key", "Title", nullptr, ScriptedHost::callBack, host.info()), -1);
    EXPECT_EQ(closed, -1);
    EXPECT_FALSE(saved);
}

TEST_F(LodrinTest, NoExceptionLeavesAnExport)
{
    ScriptedHost host;
    host.rows = {{QStringLiteral("Иванов")}};
    host.throwOnValue = true;
    EXPECT_EQ(lodrin.show(nullptr, nullptr, "key", "Title", nullptr, ScriptedHost::callBack, host.info()), 0);
    EXPECT_EQ(lodrin.print(nullptr, nullptr, "key", "Title", nullptr, ScriptedHost::callBack, host.info()), 0);
    // A template that cannot be read fails the same way.
    const QByteArray broken = toWin1251(file(QStringLiteral("broken.fr3"), "<LodrinReport><Page><Band Type=\"X\"/>"));
    EXPECT_EQ(lodrin.show(nullptr, nullptr, "key", "Title", broken.constData(), ScriptedHost::callBack, host.info()), 0);
    // The layout and the work-time forms take every datum from a host that fails at once.
    const TCallBack failingHost = [](void *, uintptr_t, intptr_t, intptr_t) -> intptr_t {
        throw std::runtime_error("host failure");
    };
    for (ModeExport report : {lodrin.maket, lodrin.workTab, lodrin.workVed}) {
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report(nullptr, nullptr, "key", "Title", 0, failingHost, 0), 0);
    }
}

TEST_F(LodrinTest, OnlyTemplatesAreOpened)
{
    ScriptedHost host;
    const QByteArray sheet = toWin1251(file(QStringLiteral("table.xls"), "not a template"));
    for (ReportExport report : {lodrin.show, lodrin.print, lodrin.design})
        EXPECT_EQ(report(nullptr, nullptr, "key", "Title", sheet.constData(), ScriptedHost::callBack, host.info()), 0);
    EXPECT_TRUE(host.requests.isEmpty()) << host.requests.join(' ').toStdString();
}

TEST_F(LodrinTest, StoredFileNameThatIsNoTemplateIsForgottenAndTheGridReportShows)
{
    const QString key = QStringLiteral("Software\\Gardix\\Test\\FRT\\1");
    const QString script = file(QStringLiteral("script.sh"), "#!/bin/sh\n");
    {
        TReg reg;
        ASSERT_TRUE(reg.OpenKey(key + QStringLiteral("\\frxReport"), true));
        reg.WriteString(QStringLiteral("FileName"), script);
        reg.WriteInteger(QStringLiteral("Copies"), 3);
    }
    ScriptedHost host;
    host.rows = {{QStringLiteral("Иванов")}};
    const QString text = previewText(host, key, QStringLiteral("Список"), QString());
    EXPECT_TRUE(text.contains(QStringLiteral("Иванов")));
    TReg reg;
    ASSERT_TRUE(reg.OpenKey(key + QStringLiteral("\\frxReport"), false));
    EXPECT_EQ(reg.ReadString(QStringLiteral("FileName")), QString());
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Copies")), 3);
    EXPECT_DOUBLE_EQ(reg.ReadFloat(QStringLiteral("LeftMargin")), 10);
}

// A template that counts its runs in a report variable: each run under the
// same key takes up the count where the last left it; another key starts
// afresh, and the two layout passes of one run count once.
TEST_F(LodrinTest, ReportVariablesAreKeptForTheNextRunUnderTheSameKey)
{
    const QString path = file(QStringLiteral("runs.fr3"), R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Запуски">
<Page>
  <Band Type="ReportTitle" Height="8"><Text Left="0" Top="0" Width="100" Height="8">Запуск номер [Variables.runs = (Variables.runs || 0) + 1]</Text></Band>
</Page>
</LodrinReport>
)");
    ScriptedHost host;
    for (const auto &[key, expected] : {std::pair{"first", "Запуск номер 1"}, std::pair{"first", "Запуск номер 2"},
                                        std::pair{"other", "Запуск номер 1"}, std::pair{"first", "Запуск номер 3"}}) {
        const QString text = previewText(host, QString::fromUtf8(key), QStringLiteral("Запуски"), path);
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << key << " " << expected << "\n" << text.toStdString();
    }
}

class LodrinDatabaseTest : public LodrinTest
{
protected:
    // The host lends the test's attachment.
    void lend(ScriptedHost &host)
    {
        host.database = toWin1251(db.path());
        host.parameters = "user_name=SYSDBA\r\nlc_ctype=UTF8\r\nattachment=" + QByteArray::number(*db.db().handle());
    }

    // A template over the journal rows of the host's period: each row
    // prints its object and a script field; more bands may follow.
    static QByteArray eventsTemplate(const QByteArray &name, const QByteArray &script, const QByteArray &moreBands = {})
    {
        return R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name=")" + name + R"(">
<DataSet Name="Events" SQL="select LOBJECT from EVENTS where D between :DFROM and :DTO order by D, T"/>
<Page>
  <Band Type="MasterData" DataSet="Events" Height="10"><Text Left="0" Top="0" Width="100" Height="10">[Events.LOBJECT] [)"
               + script + R"(]</Text></Band>
  )" + moreBands + R"(
</Page>
</LodrinReport>
)";
    }

    // Journal rows of one day, a second apart, at the objects "Дверь 0" on.
    void addEvents(int count)
    {
        db.run({QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                               "insert into EVENTS (D, T, PCARD, PUSER, PCOMPUTER, APPLICATION, EVENT, STATUS, POBJECT, PKEY, "
                               "PALEVEL, PGLEVEL, COMMENTTYPE, PAZONEIN, PAZONEOUT, PMAKET, LOBJECT) values "
                               "(739586, :i * 1000, 0, 0, 0, 6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Дверь ' || :i); "
                               "i = i + 1; end end")
                    .arg(count)});
    }

    // The cards whose surname starts with what the dialog page's edit box
    // "Name" holds, and a summary that prints it; more controls may follow.
    QString askingTemplate(const QByteArray &moreControls = {})
    {
        db.run({"insert into CTYPES (ID, NAME) values (0, '')",
                QString::fromUtf8("insert into CARDS (ID, NAME1, NAME2) values (1, 'Петров', 'Пётр')"),
                QString::fromUtf8("insert into CARDS (ID, NAME1, NAME2) values (2, 'Иванов', 'Иван')")});
        QByteArray asking = cardsTemplate;
        asking.replace("where ID &gt; 0", "where ID &gt; 0 and NAME1 starting with :NAME");
        asking.replace("</Page>", R"(  <Band Type="ReportSummary" Height="6"><Text Left="0" Top="0" Width="190" Height="6">Отбор: [Dialog.Name]</Text></Band>
</Page>
<DialogPage Name="Ask" Caption="Кого показать" Width="300" Height="80">
  <Label Left="10" Top="10" Width="80" Height="24">Фамилия</Label>
  <Edit Name="Name" Left="100" Top="10" Width="180" Height="24"/>
  )" + moreControls + R"(
</DialogPage>)");
        return file(QStringLiteral("asking.fr3"), asking);
    }

    // Once the dialog page shows, `fill` sees and fills it; then OK (or
    // Cancel). The watch ends with the case or when the timer is stopped.
    QTimer *answerWhenAsked(const std::function<void(QWidget &page)> &fill, bool ok)
    {
        auto *timer = new QTimer(&timers);
        QObject::connect(timer, &QTimer::timeout, timer, [=] {
            QWidget *page = topLevel("ReportDialogPage");
            if (!page)
                return;
            timer->stop();
            fill(*page);
            QMetaObject::invokeMethod(page, ok ? "accept" : "reject");
        });
        timer->start(20);
        return timer;
    }

    void answerWhenAsked(const QString &name, bool ok)
    {
        answerWhenAsked([name](QWidget &page) { page.findChild<QLineEdit *>(QStringLiteral("Name"))->setText(name); }, ok);
    }

    TemplateDatabase db;
};

TEST_F(LodrinDatabaseTest, TemplateReadsThroughTheHostsOwnAttachmentWithoutCredentials)
{
    db.run({"insert into CTYPES (ID, NAME) values (0, '')",
            QString::fromUtf8("insert into CARDS (ID, NAME1, NAME2) values (1, 'Петров', 'Пётр')"),
            QString::fromUtf8("insert into CARDS (ID, NAME1, NAME2) values (2, 'Иванов', 'Иван')")});
    ScriptedHost host;
    lend(host);
    const QString text = previewText(host, QStringLiteral("key"), QStringLiteral("Карты"),
                                     file(QStringLiteral("cards.fr3"), cardsTemplate));
    EXPECT_EQ(host.requests.mid(0, 4), (QStringList{"d", "p", "D", "P"}));
    const qsizetype ivanov = text.indexOf(QStringLiteral("Иванов Иван")), petrov = text.indexOf(QStringLiteral("Петров Пётр"));
    EXPECT_GE(ivanov, 0) << text.toStdString();
    EXPECT_GT(petrov, ivanov);
    EXPECT_TRUE(text.contains(QStringLiteral("Стр. 1 из 1")));
    // The host's attachment is still its own and open.
    EXPECT_EQ(db.scalar("select count(*) from CARDS where ID > 0").toInt(), 2);
}

// A template asks its dialog page before any row is read: what the person
// enters selects the dataset's rows (bound as the parameter :NAME) and
// prints in a field; a cancelled page makes no report.
TEST_F(LodrinDatabaseTest, DialogPageAskedFirstSelectsTheRowsAndPrints)
{
    const QString templateFile = askingTemplate();
    ScriptedHost host;
    lend(host);
    answerWhenAsked(QStringLiteral("Ив"), true);
    const QString text = previewText(host, QStringLiteral("key"), QStringLiteral("Карты"), templateFile);
    EXPECT_TRUE(text.contains(QStringLiteral("Иванов Иван"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Петров")));
    EXPECT_TRUE(text.contains(QStringLiteral("Отбор: Ив")));

    ScriptedHost cancelling;
    lend(cancelling);
    answerWhenAsked(QStringLiteral("Пет"), false);
    bool previewed = false;
    saveAndCloseWhenOpen("ReportPreview", "exportTo", dir.filePath(QStringLiteral("never.pdf")), &previewed);
    const QByteArray key = toWin1251(QStringLiteral("key")), path = toWin1251(templateFile);
    lodrin.show(nullptr, nullptr, key.constData(), "", path.constData(), ScriptedHost::callBack, cancelling.info());
    EXPECT_FALSE(previewed);
    EXPECT_EQ(topLevel("ReportDialogPage"), nullptr);
}

// The host's own values: a page they answer whole is not shown, one they
// answer in part shows them; with nobody to ask, a control left without a
// value ends the call. Templates without pages are asked for none.
TEST_F(LodrinDatabaseTest, HostsDialogValuesAnswerThePageOrFillIt)
{
    ScriptedHost plain;
    lend(plain);
    previewText(plain, QStringLiteral("key"), QStringLiteral("Карты"), file(QStringLiteral("cards.fr3"), cardsTemplate));
    EXPECT_EQ(plain.count(QStringLiteral("Q")) + plain.count(QStringLiteral("q")), 0);

    const QString templateFile = askingTemplate(
        R"(<CheckBox Name="Denied" Left="100" Top="40" Width="180" Height="24">Только отказы</CheckBox>)");
    ScriptedHost whole;
    lend(whole);
    whole.dialogValues = toWin1251(QStringLiteral("Name=Ив\r\nDenied=0"));
    QTimer *watch = answerWhenAsked([](QWidget &) { ADD_FAILURE() << "a page answered whole is shown"; }, false);
    QString text = previewText(whole, QStringLiteral("key"), QStringLiteral("Карты"), templateFile);
    EXPECT_TRUE(text.contains(QStringLiteral("Отбор: Ив"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Петров")));
    watch->stop();

    ScriptedHost part;
    lend(part);
    part.dialogValues = toWin1251(QStringLiteral("Name=Пет"));
    QString shown;
    answerWhenAsked([&shown](QWidget &page) { shown = page.findChild<QLineEdit *>(QStringLiteral("Name"))->text(); }, true);
    text = previewText(part, QStringLiteral("key"), QStringLiteral("Карты"), templateFile);
    EXPECT_EQ(shown, QStringLiteral("Пет"));
    EXPECT_TRUE(text.contains(QStringLiteral("Петров Пётр"))) << text.toStdString();

    ScriptedHost nobody;
    lend(nobody);
    nobody.unattended = true;
    nobody.dialogValues = toWin1251(QStringLiteral("Denied=1"));
    answerWhenAsked([](QWidget &) { ADD_FAILURE() << "a page is shown with nobody to answer it"; }, false);
    int32_t result = -1;
    EXPECT_TRUE(previewText(nobody, QStringLiteral("key"), QStringLiteral("Карты"), templateFile, &result).isEmpty());
    EXPECT_EQ(result, 0) << "no report without the name";
    EXPECT_EQ(topLevel("ReportDialogPage"), nullptr);
}

// A template's script exports the prepared report without the dialog and
// keeps a setting: the file lies in a private folder and the host is told
// where; the setting lies under the report's key.
TEST_F(LodrinDatabaseTest, TemplateScriptExportsThePreparedReportAndKeepsASetting)
{
    db.run({"insert into CTYPES (ID, NAME) values (0, '')",
            QString::fromUtf8("insert into CARDS (ID, NAME1, NAME2) values (1, 'Петров', 'Пётр')")});
    ScriptedHost host;
    host.database = toWin1251(db.path());
    host.parameters = "user_name=SYSDBA\r\nlc_ctype=UTF8\r\nattachment=" + QByteArray::number(*db.db().handle());
    QByteArray exporting = cardsTemplate;
    exporting.replace("</Page>", R"(  <Band Type="ReportSummary" Height="6"><Text Left="0" Top="0" Width="190" Height="6">[frxCSVExport.ShowDialog = false; frxCSVExport.OpenAfterExport = false; frxCSVExport.FileName = 'Владельцы'; new TRegistryIniFile('Выгрузка').WriteString('CSV', 'Имя', frxCSVExport.FileName); Report.Export(frxCSVExport)]</Text></Band>
</Page>)");
    const QString text = previewText(host, QStringLiteral("Software\\Gardix\\Test\\Export"), QStringLiteral("Карты"),
                                     file(QStringLiteral("export.fr3"), exporting));
    EXPECT_TRUE(text.contains(QStringLiteral("true"))) << text.toStdString();
    const QStringList saved = host.statusTexts.filter(QStringLiteral("Отчёт сохранён: "));
    ASSERT_EQ(saved.size(), 1) << host.statusTexts.join(QLatin1Char('|')).toStdString();
    const QString csv = saved.first().mid(QStringLiteral("Отчёт сохранён: ").size());
    EXPECT_TRUE(csv.endsWith(QStringLiteral("/Владельцы.csv"))) << csv.toStdString();
    QFile out(csv);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(out.readAll()).contains(QStringLiteral("Петров Пётр")));
    QDir(QFileInfo(csv).absolutePath()).removeRecursively();

    TReg reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("Software\\Gardix\\Test\\Export\\frxReport\\Script\\Выгрузка\\CSV")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Имя")), QStringLiteral("Владельцы"));
}

TEST_F(LodrinDatabaseTest, TemplateWithoutAConnectionFails)
{
    ScriptedHost host;
    const QByteArray path = toWin1251(file(QStringLiteral("cards.fr3"), cardsTemplate));
    EXPECT_EQ(lodrin.show(nullptr, nullptr, "key", "Карты", path.constData(), ScriptedHost::callBack, host.info()), 0);
}

// A template's datasets only read: a generator step is refused before it
// reaches the server, and the report fails.
TEST_F(LodrinDatabaseTest, DatasetThatStepsAGeneratorIsRefused)
{
    ScriptedHost host;
    lend(host);
    const auto generator = [this] { return db.scalar("select gen_id(CARDSID_GENERATOR, 0) from RDB$DATABASE").toLongLong(); };
    const qint64 before = generator();
    QByteArray stepping = cardsTemplate;
    stepping.replace("select NAME1, NAME2 from CARDS where ID &gt; 0 order by NAME1",
                     "select gen_id(CARDSID_GENERATOR, 1000000) as NAME1, 'x' as NAME2 from RDB$DATABASE");
    const QByteArray path = toWin1251(file(QStringLiteral("stepping.fr3"), stepping));
    EXPECT_EQ(lodrin.show(nullptr, nullptr, "key", "Карты", path.constData(), ScriptedHost::callBack, host.info()), 0);
    EXPECT_EQ(generator(), before);
}

// A field naming a column the dataset lacks, or one whose script fails,
// prints empty: the preview says so, naming it, once the report is whole,
// and no box follows when it closes.
TEST_F(LodrinDatabaseTest, ThePreviewNamesFieldsThatPrintedEmpty)
{
    addEvents(3);
    const struct
    {
        const char *field, *told;
    } cases[] = {
        {"Events.LOBJCT", "В шаблоне отчёта есть поля, которых нет в данных; они напечатаны пустыми: Events.LOBJCT"},
        {"Сумма(Events.LOBJECT)", "Поля шаблона, которые не удалось вычислить, напечатаны пустыми: Text (полоса "
                                  "MasterData): [Сумма(Events.LOBJECT)] — ReferenceError: Сумма is not defined"},
    };
    for (const auto &c : cases) {
        ScriptedHost host;
        lend(host);
        QStringList shown, boxes;
        auto *timer = new QTimer(&timers);
        QObject::connect(timer, &QTimer::timeout, timer, [&] {
            if (QWidget *box = topLevel("LodrinMessage")) {
                boxes << box->property("text").toString();
                QMetaObject::invokeMethod(box, "reject");
            }
            QWidget *preview = CompleteReportPreview();
            if (!preview)
                return;
            for (const QLabel *label : preview->findChildren<QLabel *>())
                shown << label->text();
            if (const QString folder = qEnvironmentVariable("GARDIX_SHOTS"); !folder.isEmpty()) // a look by eye
                preview->grab().save(QDir(folder).filePath(QStringLiteral("ReportPreviewFieldsPrintedEmpty_%1.png").arg(&c - cases)));
            QMetaObject::invokeMethod(preview, "reject");
        });
        timer->start(20);
        const QByteArray path = toWin1251(file(QStringLiteral("empty.fr3"), eventsTemplate("Поля", c.field)));
        lodrin.show(nullptr, nullptr, "key", "Поля", path.constData(), ScriptedHost::callBack, host.info());
        delete timer;
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.told))) << shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    }
}

// The shipped journal report over three days with two events each: it
// takes the host's period and filter, and prints nothing else.
TEST_F(LodrinDatabaseTest, JournalTemplateReadsTheHostsPeriodAndFilter)
{
    // Day numbers as the journal's D counts them: 1 = 1 January of year 1.
    const int firstDay = int(QDate(1, 1, 1).daysTo(QDate(2026, 12, 1))) + 1;
    for (int day = 0; day < 3; ++day)
        for (const int event : {5, 6})
            db.run({QStringLiteral("insert into EVENTS (D, T, PCARD, PUSER, PCOMPUTER, APPLICATION, EVENT, STATUS, POBJECT, "
                                   "PKEY, PALEVEL, PGLEVEL, COMMENTTYPE, PAZONEIN, PAZONEOUT, PMAKET, LOBJECT) values "
                                   "(%1, %2, 0, 0, 0, 6, %3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Дверь %4-%3')")
                        .arg(firstDay + day)
                        .arg(event * 1000)
                        .arg(event)
                        .arg(day + 1)});
    const QString journal = QStringLiteral(SHIPPED_TEMPLATES) + QStringLiteral("/Журнал событий.fr3");
    struct Case
    {
        int from, to;
        QByteArray filter;
        QStringList shown;
    };
    const QList<Case> cases{
        {0, 0, {}, {"Дверь 1-5", "Дверь 1-6", "Дверь 2-5", "Дверь 2-6", "Дверь 3-5", "Дверь 3-6"}},
        {firstDay + 1, firstDay + 1, {}, {"Дверь 2-5", "Дверь 2-6"}},
        {firstDay + 1, 0, "(Event=5)", {"Дверь 2-5", "Дверь 3-5"}},
        {0, firstDay, "(Event<>5)and(PKey=0)", {"Дверь 1-6"}},
    };
    const QStringList all{"Дверь 1-5", "Дверь 1-6", "Дверь 2-5", "Дверь 2-6", "Дверь 3-5", "Дверь 3-6"};
    for (const Case &c : cases) {
        ScriptedHost host;
        lend(host);
        host.dayFrom = c.from;
        host.dayTo = c.to;
        host.filter = c.filter;
        int32_t result = 0;
        const QString text = previewText(host, QStringLiteral("journal"), QStringLiteral("Журнал"), journal, &result);
        EXPECT_EQ(result, -1) << c.filter.toStdString();
        for (const QString &object : all)
            EXPECT_EQ(text.contains(object), c.shown.contains(object)) << object.toStdString() << " " << c.filter.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Всего событий: %1").arg(c.shown.size()))) << text.toStdString();
    }
}

// A filter that names a column the dataset does not have, or a parameter
// other than the period, ends the report with a failure, not with rows the
// host did not ask for.
TEST_F(LodrinDatabaseTest, SelectionThatTheDatasetCannotTakeFailsTheReport)
{
    ScriptedHost host;
    lend(host);
    QByteArray periodOnly = cardsTemplate;
    periodOnly.replace("where ID &gt; 0", "where ID &gt; :DFROM");
    QByteArray otherParameter = cardsTemplate;
    otherParameter.replace("where ID &gt; 0", "where ID &gt; :LAST");
    host.filter = "(NoSuchColumn=1)";
    for (const QByteArray &contents : {periodOnly, otherParameter}) {
        const QByteArray path = toWin1251(file(QStringLiteral("selection.fr3"), contents));
        EXPECT_EQ(lodrin.show(nullptr, nullptr, "key", "Карты", path.constData(), ScriptedHost::callBack, host.info()), 0);
    }
}

// A long report: the preview opens on its first pages while the rest are
// laid out, refuses to save a report not yet complete, and takes the whole
// report, its page count written in, at the end.
TEST_F(LodrinDatabaseTest, PreviewShowsTheFirstPagesWhileTheLayoutGoesOn)
{
    addEvents(100);
    // Every row takes a while of script.
    const QByteArray slow = eventsTemplate("Медленный", "(function(){var s=0;for(var i=0;i&lt;1000000;i++){s+=i;}return '';})()",
                                           R"(<Band Type="PageFooter" Height="6"><Text Left="0" Top="0" Width="190" Height="6">Стр. [Page#] из [TotalPages#]</Text></Band>)");
    ScriptedHost host;
    lend(host);
    bool openedIncomplete = false, savedIncomplete = true;
    auto *early = new QTimer(&timers);
    QObject::connect(early, &QTimer::timeout, early, [&, early] {
        QWidget *preview = topLevel("ReportPreview");
        if (!preview)
            return;
        bool complete = true;
        QMetaObject::invokeMethod(preview, "isComplete", Q_RETURN_ARG(bool, complete));
        openedIncomplete = !complete;
        // A picture for a look by eye, only when GARDIX_SHOTS names a folder.
        if (const QString folder = qEnvironmentVariable("GARDIX_SHOTS"); !folder.isEmpty())
            preview->grab().save(QDir(folder).filePath(QStringLiteral("ReportPreviewFirstPages.png")));
        QMetaObject::invokeMethod(preview, "exportTo", Q_RETURN_ARG(bool, savedIncomplete),
                                  Q_ARG(QString, dir.filePath(QStringLiteral("early.pdf"))));
        early->stop();
    });
    early->start(5);
    int32_t result = 0;
    const QString text = previewText(host, QStringLiteral("slow"), QStringLiteral("Медленный"),
                                     file(QStringLiteral("slow.fr3"), slow), &result);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(openedIncomplete);
    EXPECT_FALSE(savedIncomplete);
    EXPECT_TRUE(text.contains(QStringLiteral("Дверь 99"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Стр. 1 из 4"))) << text.toStdString();
}

// Closing the preview while a later row's script never returns ends the
// report as a stop, inside the script's time budget.
TEST_F(LodrinDatabaseTest, ClosingThePreviewEndsAScriptThatNeverReturns)
{
    addEvents(100);
    const QByteArray endless = eventsTemplate("Без конца", "Line &lt; 40 ? '' : (function(){while(true){}})()");
    ScriptedHost host;
    lend(host);
    // Closed once the script of row 40 has run a while.
    QElapsedTimer shown, closed;
    auto *closer = new QTimer(&timers);
    QObject::connect(closer, &QTimer::timeout, closer, [&shown, &closed, closer] {
        QWidget *preview = topLevel("ReportPreview");
        if (!preview)
            return;
        if (!shown.isValid())
            shown.start();
        if (shown.elapsed() < 300)
            return;
        closed.start();
        QMetaObject::invokeMethod(preview, "reject");
        closer->stop();
    });
    closer->start(10);
    const QByteArray path = toWin1251(file(QStringLiteral("endless.fr3"), endless));
    EXPECT_EQ(lodrin.show(nullptr, nullptr, "key", "Без конца", path.constData(), ScriptedHost::callBack, host.info()), -1);
    ASSERT_TRUE(closed.isValid()) << "the preview opened on the first page";
    EXPECT_LT(closed.elapsed(), ReportLimits().scriptBudget.count());
}

TEST_F(LodrinTest, DesignerSavesTheTemplateItOpened)
{
    const QString source = file(QStringLiteral("cards.fr3"), cardsTemplate);
    const QString copy = dir.filePath(QStringLiteral("copy.fr3"));
    bool saved = false;
    saveAndCloseWhenOpen("ReportDesigner", "save", copy, &saved);
    ScriptedHost host;
    EXPECT_EQ(lodrin.design(nullptr, nullptr, "key", "Карты", toWin1251(source).constData(), ScriptedHost::callBack,
                            host.info()),
              -1);
    ASSERT_TRUE(saved);
    EXPECT_EQ(fromWin1251(lodrin.name("key", "", toWin1251(copy).constData())), QStringLiteral("Владельцы \"карт\" & ключи"));
}

// The designer closed with something chosen on its page: the page's scene is
// cleared as the window goes, which drops the choice, and that must reach
// nothing of the designer that is already gone (the sanitizer build tells).
TEST_F(LodrinTest, DesignerClosesWithSomethingChosenOnItsPage)
{
    const QString source = file(QStringLiteral("cards.fr3"), cardsTemplate);
    bool chosen = false;
    auto *timer = new QTimer(&timers);
    QObject::connect(timer, &QTimer::timeout, timer, [&chosen, timer] {
        QWidget *designer = topLevel("ReportDesigner");
        if (!designer)
            return;
        for (QGraphicsItem *item : designer->findChild<QGraphicsView *>()->scene()->items())
            if (item->flags() & QGraphicsItem::ItemIsSelectable) {
                item->setSelected(true);
                chosen = true;
                break;
            }
        QMetaObject::invokeMethod(designer, "reject");
        timer->stop();
    });
    timer->start(20);
    ScriptedHost host;
    EXPECT_EQ(lodrin.design(nullptr, nullptr, "key", "Карты", toWin1251(source).constData(), ScriptedHost::callBack,
                            host.info()),
              -1);
    EXPECT_TRUE(chosen) << "the page shows the template's bands and objects";
}

// A card that is not printed tells the user why, in the library's message
// over the host's window, never only on the program's error output: Code 39
// holds no Cyrillic.
TEST_F(LodrinTest, ACardThatIsNotPrintedTellsTheUserWhy)
{
    FormsTestHost host;
    host.answers['W'] = 54;
    host.answers['H'] = 86;
    host.objects = {{{'T', 5}, {'a', 2}, {'r', 1}, {'v', QStringLiteral("Ж12")}, {'x', 4.0}, {'y', 58.0}, {'w', 46.0},
                     {'h', 20.0}}};
    QString shown;
    auto *timer = new QTimer(&timers);
    QObject::connect(timer, &QTimer::timeout, timer, [&shown, timer] {
        if (QWidget *message = topLevel("LodrinMessage")) {
            shown = message->property("text").toString();
            QMetaObject::invokeMethod(message, "reject");
            timer->stop();
        }
    });
    timer->start(20);
    const QByteArray title = toWin1251(QStringLiteral("Пропуск"));
    EXPECT_EQ(lodrin.maket(nullptr, nullptr, "Software\\Gardix\\Test\\Maket", title.constData(), 1,
                           &FormsTestHost::answer, reinterpret_cast<intptr_t>(&host)),
              0);
    EXPECT_TRUE(shown.contains(QStringLiteral("Ж"))) << shown.toStdString();
}

// Where no printer is installed a print goes to the PDF file the operator
// names, in place of a refusal; the file offered lies in a folder that is
// there (this home has no documents folder); naming none prints nothing and
// tells nothing.
TEST_F(LodrinTest, WithoutAPrinterACardPrintsToThePdfFileNamed)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed here: the card goes to it";
    // A home of its own, without a documents folder.
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));
    const auto homeBack = qScopeGuard([&realHome] { qputenv("HOME", realHome); });
    enum class Answer { NamesAFile, TakesTheOffer, Cancels };
    const struct
    {
        const char *name;
        Answer answer;
    } cases[] = {{"file named", Answer::NamesAFile}, {"offer taken", Answer::TakesTheOffer}, {"cancelled", Answer::Cancels}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FormsTestHost host;
        host.answers['W'] = 54;
        host.answers['H'] = 86;
        host.objects = {{{'T', 1}, {'a', 0}, {'r', 1}, {'C', QStringLiteral("Пропуск")}, {'x', 4.0}, {'y', 4.0},
                         {'w', 46.0}, {'h', 10.0}}};
        const QString named = dir.filePath(QStringLiteral("пропуск"));
        QString chosen; // the file the dialog was accepted with
        bool asked = false;
        QString message;
        auto *timer = new QTimer(&timers);
        QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
            if (QWidget *shown = topLevel("LodrinMessage")) {
                message = shown->property("text").toString();
                QMetaObject::invokeMethod(shown, "reject");
            }
            auto *dialog = qobject_cast<QFileDialog *>(topLevel("PrintToPdfDialog"));
            if (!dialog)
                return;
            asked = true;
            if (c.answer == Answer::Cancels) {
                dialog->reject();
                return;
            }
            if (c.answer == Answer::NamesAFile) {
                dialog->selectFile(named); // typed without its suffix: the dialog adds it
                // A dialog still reading its first folder may put its own
                // choice back: accepted once it holds the name.
                if (dialog->selectedFiles() != QStringList{named + QStringLiteral(".pdf")})
                    return;
            }
            chosen = dialog->selectedFiles().value(0);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        timer->start(20);
        const QByteArray title = toWin1251(QStringLiteral("Пропуск"));
        const int32_t printed = -1;
        EXPECT_EQ(lodrin.maket(nullptr, nullptr, "Software\\Gardix\\Test\\Maket", title.constData(), 1,
                               &FormsTestHost::answer, reinterpret_cast<intptr_t>(&host)),
                  c.answer == Answer::Cancels ? 0 : printed);
        timer->stop();
        EXPECT_TRUE(asked) << "the operator is asked for a PDF file";
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        if (c.answer == Answer::Cancels) {
            EXPECT_TRUE(chosen.isEmpty());
            continue;
        }
        if (c.answer == Answer::TakesTheOffer) {
            EXPECT_EQ(chosen, home + QStringLiteral("/Пропуск.pdf"));
        }
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << chosen.toStdString();
        EXPECT_TRUE(file.read(5).startsWith("%PDF-")) << "the file holds the printed card";
    }
}

} // namespace
