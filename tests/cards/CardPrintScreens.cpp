// Not a test: the card file's layout printing on the demo site with the real
// report library, pictured into $CARDS_SCREENS for a look by eye: the owner
// editor with its layout panel, the personal card's layout question, and the
// previews of the key's layout and of the personal card. Run by hand.
#include "CardsWindowFixture.h"

#include "DMTables.h"
#include "DatasetRoutines.h"
#include "DemoSite.h"
#include "FormCard.h"
#include "TFRT.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString screenFile(const QString &name)
{
    return QDir(qEnvironmentVariable("CARDS_SCREENS")).filePath(name + QStringLiteral(".png"));
}

// Once the modal window shows, pictures it (and the whole screen, for the
// windows the report library makes) and closes it.
void pictureNextModal(const QString &name)
{
    QTimer::singleShot(1500, [name] {
        QWidget *window = QApplication::activeModalWidget();
        if (!window)
            window = QApplication::activeWindow();
        ASSERT_NE(window, nullptr) << name.toStdString();
        window->grab().save(screenFile(name));
        window->close();
    });
}

TEST(CardPrintScreens, LayoutPreviewsAndTheOwnerEditor)
{
    if (qEnvironmentVariableIsEmpty("CARDS_SCREENS"))
        GTEST_SKIP() << "set CARDS_SCREENS to a folder";
    TFRT::SetInstanceFolder(QFileInfo(QStringLiteral(LODRIN_LIBRARY)).path());
    CardsWindowFixture f;
    FillDemoSite(f.db.db());
    f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"}));
    const TDMTables &t = f.form->Tables();
    ASSERT_TRUE(LocateRecord(t.TableCards, QStringLiteral("N"), 101));
    TFormCard owner(*f.form, 0);
    owner.show();
    owner.resize(900, 760);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    owner.grab().save(screenFile(QStringLiteral("owner-editor-print")));

    pictureNextModal(QStringLiteral("layout-preview"));
    owner.ActionPreviewMaket->trigger();

    QTimer::singleShot(500, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->grab().save(screenFile(QStringLiteral("personal-card-question")));
        box->findChild<QComboBox *>(QStringLiteral("ComboBoxMaket"))->setCurrentIndex(0);
        pictureNextModal(QStringLiteral("personal-card-preview"));
        box->button(QMessageBox::Ok)->click();
    });
    owner.ActionSelectPerCard->trigger();
    TFRT::SetInstanceFolder(QString());
}

} // namespace
