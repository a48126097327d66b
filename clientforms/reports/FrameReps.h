#pragma once
#include <QFrame>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QTabBar;
class QTimer;
class QToolButton;
class QVBoxLayout;

// What the report list frame takes from the table tools: their reports
// action (caption, picture, enabled state), the reports menu it lists
// (items carry their template file in data(), sub-menus are categories), a
// way to rebuild that menu from the reports folder, and the call that runs
// one report.
struct TFrameRepsHost
{
    QAction *reports = nullptr;
    QAction *designReports = nullptr; // left out of the list; none when absent
    QMenu *reportsMenu = nullptr;
    std::function<void()> rebuildMenu;
    std::function<void(const QString &caption, const QString &templateFile)> runReport;
    // Where a menu item keeps its template file; by default its data().
    std::function<QString(const QAction *item)> templateFile;
};

// A narrow tab at the right edge of a page; entering it fades in a pop-up
// with one button per report template, grouped in categories, with the
// names, descriptions and pictures the report library stores in them.
class TFrameReps : public QFrame
{
    Q_OBJECT
public:
    static constexpr int MinWidth = 35;
    static constexpr int MaxWidth = 235;

    TFrameReps(const TFrameRepsHost &host, QWidget *parent = nullptr);
    ~TFrameReps() override;

    // Shows the pop-up (rebuilding its buttons when the menu changed).
    void PageControlRepsEnter();
    void PageControlRepsExit();
    // One fading step of the pop-up.
    void TimerTimer();

    QWidget *FormReps() const { return m_popup; }
    // The pop-up's buttons in order; a button's tool tip is the template's
    // description and its icon the template's picture.
    QList<QToolButton *> Buttons() const;
    // Category captions in order.
    QStringList Categories() const;
    int maxWidth() const { return m_maxWidth; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildButtons();
    void addCategory(const QString &caption);
    void addButton(QAction *item);
    void describeButtons();
    void placePopup();
    QString templateFileOf(const QAction *item) const;

    TFrameRepsHost m_host;
    QTabBar *m_tab;
    QWidget *m_popup;
    QVBoxLayout *m_buttons;
    QTimer *m_timer;
    int m_builtFrom = -1; // the menu's item count the buttons were built from
    int m_maxWidth = MaxWidth;
    double m_opacity = 0;
};

// The number of items of a menu with its sub-menus, separators included.
int MenuItemCount(const QMenu *menu);
