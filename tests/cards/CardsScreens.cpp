// Not a test: opens every window of the card file's editors and masters on
// the demo site and saves a picture of each into $CARDS_SCREENS, so that
// they can be looked at. Run by hand (offscreen or under Xvfb).
#include "CardsWindowFixture.h"

#include "DMTables.h"
#include "DatasetRoutines.h"
#include "DemoSite.h"
#include "FormCard.h"
#include "FormCardKeys.h"
#include "FormPerCardMaket.h"
#include "camera/FormVideo.h"
#include "scanify/FormScanify.h"
#include "MaketDesigner.h"
#include "FormSelectAccessLevels.h"
#include "FormSelectKey.h"
#include "FormTypeOfField.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Pictures windows one after another: the cases below put a form into the state worth seeing and
// hand it to this helper, which shows it, lets it settle, grabs it and hides it again. The few
// rounds of event processing let layout and painting finish before the grab. As the window ends up
// hidden, a caller that needs it on screen afterwards has to show it again. Forms work on the
// current rows of the shared tables, so a record is located or appended before the form that needs
// it is made.
void save(QWidget &window, const QString &name)
{
    window.show();
    window.adjustSize();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    window.grab().save(QDir(qEnvironmentVariable("CARDS_SCREENS")).filePath(name + QStringLiteral(".png")));
    window.hide();
}

TEST(CardsScreens, EveryEditorAndMaster)
{
    // The skip returns before the fixture is built, so an ordinary test run sets up no database or
    // window here.
    if (qEnvironmentVariableIsEmpty("CARDS_SCREENS"))
        GTEST_SKIP() << "set CARDS_SCREENS to a folder";
    CardsWindowFixture f;
    FillDemoSite(f.db.db());
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"}));
    const TDMTables &t = f.form->Tables();
    ASSERT_TRUE(LocateRecord(t.TableCards, QStringLiteral("N"), 101));
    {
        TFormCard owner(*f.form, 0);
        save(owner, QStringLiteral("owner-editor"));
        owner.PageControlFields->setCurrentIndex(owner.PageControlFields->count() - 1);
        save(owner, QStringLiteral("owner-editor-notes"));
        // The page is found by its caption. If no page has it, the last page stays current and the
        // picture repeats the notes.
        for (int i = 0; i < owner.PageControlFields->count(); ++i)
            if (owner.PageControlFields->tabText(i) == QStringLiteral("Документы"))
                owner.PageControlFields->setCurrentIndex(i);
        save(owner, QStringLiteral("owner-editor-documents"));
        // The layout picker of the current key, over the editor.
        owner.show();
        owner.activateWindow();
        QApplication::processEvents();
        // The click below does not return while the picker is open, so the timer has to be set
        // first; it fires inside the picker's own event loop. Closing the picker at its end lets
        // the click return.
        QTimer::singleShot(500, [&owner] {
            QWidget *picker = QApplication::activeModalWidget();
            ASSERT_NE(picker, nullptr);
            // Grabbing a widget leaves out other windows above it, so the picker is grabbed
            // separately and painted at its place, converted from screen to editor coordinates.
            // The painter has to end before the pixmap is saved.
            QPixmap both = owner.grab();
            QPainter painter(&both);
            painter.drawPixmap(owner.mapFromGlobal(picker->pos()), picker->grab());
            painter.end();
            both.save(QDir(qEnvironmentVariable("CARDS_SCREENS")).filePath(QStringLiteral("owner-editor-layout-picker.png")));
            picker->close();
        });
        owner.ButtonMaket->click();
        owner.hide();
    }
    {
        TFormCardKeys change(*f.form, TFormCardKeys::kmChange);
        save(change, QStringLiteral("key-editor-change"));
    }
    {
        // The issue editor is opened on a new row, so the row is appended before the form is made.
        t.TableCardKeys->append();
        TFormCardKeys issue(*f.form, TFormCardKeys::kmIssue);
        issue.PageControlKey->setCurrentIndex(TFormCardKeys::pgPass);
        save(issue, QStringLiteral("key-editor-new-pass"));
    }
    f.form->ActionCardKeys->trigger();
    // Only the first element names its type, and the other braces take theirs from it. The pair
    // holds the name as a pointer, so names of different length fit.
    for (const auto &[page, name] : {std::pair{TFormCardKeys::pgProlong, "key-editor-prolong"},
                                     {TFormCardKeys::pgTakeBack, "key-editor-take-back"},
                                     {TFormCardKeys::pgProcess, "key-editor-process"}}) {
        TFormCardKeys group(*f.form, TFormCardKeys::kmGroup);
        group.PageControlKey->setCurrentIndex(page);
        save(group, QString::fromLatin1(name));
    }
    {
        TFormSelectKey picker({t.TableKeys, f.form->TT, nullptr}, f.form.get());
        picker.PageControlKeys->setVisible(true);
        save(picker, QStringLiteral("key-picker"));
    }
    {
        TFormSelectAccessLevels wizard({&f.dm->Database, t.TableAccessLevels, t.TableALDevices}, f.form.get());
        wizard.BuildTree(nullptr);
        wizard.ShowLevel(3);
        save(wizard, QStringLiteral("access-level-wizard"));
    }
    {
        TFormTypeOfField master(QStringLiteral("Документы|Паспорт"), 3, false);
        save(*master.Dialog(), QStringLiteral("field-type-master"));
    }
    f.form->resize(1100, 700);
    save(*f.form, QStringLiteral("issued-keys"));
    // The main window has shown the issued keys since ActionCardKeys was triggered for the group
    // editors; this returns it to the owners for the last picture.
    f.form->ActionCards->trigger();
    save(*f.form, QStringLiteral("main-window"));
}

TEST(CardsScreens, DeskReaderAndLayouts)
{
    if (qEnvironmentVariableIsEmpty("CARDS_SCREENS"))
        GTEST_SKIP() << "set CARDS_SCREENS to a folder";
    CardsWindowFixture f;
    FillDemoSite(f.db.db());
    f.start(f.addOperator(QStringLiteral("Оператор"),
                          {"RIGHT_CARDS", "RIGHT_MAKETS", "RIGHT_MAKETS_EDIT", "RIGHT_CKEYS", "RIGHT_CKEYS_NEW"}));
    f.form->ActionMakets->trigger();
    f.form->resize(1100, 750);
    f.form->show();
    QApplication::processEvents();
    f.form->MaketDesigner->ApplyZoomText(QStringLiteral("200"));
    QApplication::processEvents();
    // Without such a frame the designer is still pictured, just with nothing selected.
    if (TMaketFrame *frame = f.form->MaketDesigner->frameOf(2))
        f.form->MaketDesigner->SelectFrame(frame);
    save(*f.form, QStringLiteral("layout-designer"));

    f.form->DeskReader->ActionExtReader->trigger();
    TFormComReader &reader = *f.form->DeskReader->FormComReader();
    save(reader, QStringLiteral("desk-reader-external"));
    // The same reader form is switched to another page, so the order of these pictures matters.
    reader.ActionReaderPageExecute(reader.ActionSysReaderPage);
    save(reader, QStringLiteral("desk-reader-system"));
    {
        // The configurator's manual registration page, on the demo's keys.
        TComReaderHost host;
        host.database = &f.dm->Database;
        host.keys = f.form->Tables().TableKeys;
        TFormComReader manual(host, TFormComReader::ModeConfig);
        manual.ActionReaderPageExecute(manual.ActionHandPage);
        save(manual, QStringLiteral("desk-reader-manual"));
    }

    TFormPerCardMaket choice(f.dm->Database, [](int) { return true; }, 0);
    save(*choice.Box, QStringLiteral("per-card-layout"));

    // The camera window over a painted test picture in place of a camera.
    class PaintedFrames : public TFrameSource
    {
    public:
        QStringList Devices() const override { return {QStringLiteral("USB-камера")}; }
        void Start(int) override {}
        void Stop() override {}
        // Start and Stop do nothing, so a frame arrives only when the case calls this. It goes out
        // through the Frame signal inherited from TFrameSource, the way the camera window receives
        // any picture.
        void paint()
        {
            QImage image(320, 240, QImage::Format_RGB888);
            image.fill(QColor(70, 110, 150));
            QPainter painter(&image);
            painter.setBrush(QColor(230, 190, 160));
            painter.drawEllipse(QRect(120, 50, 80, 110));
            emit Frame(image);
        }
    };
    auto source = std::make_unique<PaintedFrames>();
    // The window takes ownership of the source on the next line, so the plain pointer is kept to
    // paint through. It must not be deleted here or used once the camera window is gone.
    PaintedFrames *frames = source.get();
    TFormVideo camera(std::move(source), f.form->Tables().TableCards, [] { return true; });
    camera.show();
    frames->paint();
    // setChecked does not emit triggered, so the pause handler is called by hand after the action
    // is checked.
    camera.ActionPause->setChecked(true);
    camera.ActionPauseExecute();
    camera.DrawCrop({110, 30}, {150, 190});
    save(camera, QStringLiteral("web-camera"));
}

TEST(CardsScreens, PassportScanning)
{
    if (qEnvironmentVariableIsEmpty("CARDS_SCREENS"))
        GTEST_SKIP() << "set CARDS_SCREENS to a folder";
    CardsWindowFixture f;
    FillDemoSite(f.db.db());
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS", "RIGHT_CARDS_EDIT", "RIGHT_CPHOTO_LOAD"}));
    // The kit folder is set before Scanner() is first called, so the scanner form finds the fake
    // kit from the start.
    f.form->ScanKitFolder = QStringLiteral(FAKE_SCANIFY_DIR);
    ASSERT_TRUE(LocateRecord(f.form->Tables().TableCards, QStringLiteral("N"), 101));
    TFormScanify &scanner = *f.form->Scanner();
    save(scanner, QStringLiteral("passport-scanning-start"));

    // A painted passport spread, the holder's photo and what the fake kit "recognises" on it.
    QTemporaryDir dir;
    QImage page(1000, 1400, QImage::Format_RGB32);
    page.fill(QColor(245, 240, 230));
    QPainter painter(&page);
    painter.setBrush(QColor(225, 215, 235));
    painter.drawRect(40, 40, 620, 880);
    painter.drawLine(40, 480, 660, 480);
    painter.setBrush(QColor(120, 120, 130));
    // The holder's photo: the same rectangle, 180 by 240 at 80,560, is cut out below as face.jpg,
    // so the two have to change together.
    painter.drawRect(80, 560, 180, 240);
    QFont font = painter.font();
    font.setPixelSize(34);
    painter.setFont(font);
    painter.drawText(300, 600, QStringLiteral("КУЗНЕЦОВ"));
    painter.drawText(300, 660, QStringLiteral("АНДРЕЙ"));
    painter.drawText(300, 720, QStringLiteral("ПАВЛОВИЧ"));
    painter.end();
    page.save(dir.filePath("page.jpg"));
    page.copy(80, 560, 180, 240).save(dir.filePath("face.jpg"));
    QFile note(dir.filePath("page.jpg.fields"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    // The fake kit's answers lie beside the page under its name plus ".fields". A field line is
    // name=value|number, with an optional rectangle as left, top, right, bottom. The surname's
    // 300,570,520,610 encloses the text painted above at x 300 on baseline 600, so moving a
    // painted name means moving its rectangle.
    note.write(QStringLiteral("form=Passport1\nphoto=face.jpg\nPP_SurName=Кузнецов|0|300,570,520,610\n"
                             "PP_Name=Андрей|0|300,630,460,670\nPP_SecName=Павлович|4|300,690,500,730\n"
                             "PP_Sex=муж.|0\nPP_BirthDate=12.03.1985|0\nPP_BirthPlace=г. Тверь|8\n"
                             "PP_Ser2=28 05|0\nPP_Num2=123456|0\nPP_Date=01.04.2005|0\n"
                             "PP_Kem=ОВД Заволжского р-на г. Твери|0\n")
                   .toUtf8());
    // Closing flushes the answers to disk before recognition reads them.
    note.close();
    scanner.BindField(scanner.ActionPP_Ser2, QStringLiteral("Документы|Паспорт"));
    scanner.askOpenFile = [&dir] { return dir.filePath("page.jpg"); };
    scanner.show();
    scanner.ActionRecogExecute(scanner.ActionOpenAndRecog);
    scanner.edtLastName->setFocus();
    // setFocus gives a focus event only in an active window, so the handler is also called
    // directly and the picture does not depend on activation.
    scanner.OnEnterEditField(scanner.EditFields[0]);
    save(scanner, QStringLiteral("passport-scanning-results"));
    scanner.ActionPPExecute(scanner.ActionPP_Ser2);
    // The menu is a widget as well, so once the action has run it can be pictured like a window.
    save(*scanner.PopupMenuFields, QStringLiteral("passport-scanning-field-choice"));
}

} // namespace
