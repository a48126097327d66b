/*
 * Lays text-only tool buttons out in as many tool bars as their measured widths need, stacked
 * without gaps in one widget. A running width decides when the next item opens a new bar. The
 * widget is made without a parent, so the caller has to place it or delete it.
 */
#include "FilterSwitchRows.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

QWidget *FilterSwitchRows(const QList<QAction *> &actions, const QString &lead)
{
    constexpr int rowWidth = 300;      // the filter panels' narrowest
    constexpr int buttonPadding = 18;  // a text-only tool button's frame and margins
    auto *rows = new QWidget;
    auto *lines = new QVBoxLayout(rows);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    const QFontMetrics metrics(rows->font());
    QToolBar *row = nullptr;
    int used = 0;
    const auto place = [&](int width) {
        // With 250 used, an item of 50 still fits and one of 60 opens a new bar; an item wider
        // than the limit gets a bar to itself.
        if (!row || used + width > rowWidth) {
            row = new QToolBar(rows);
            row->setToolButtonStyle(Qt::ToolButtonTextOnly);
            lines->addWidget(row);
            used = 0;
        }
        used += width;
    };
    if (!lead.isEmpty()) {
        place(metrics.horizontalAdvance(lead));
        row->addWidget(new QLabel(lead));
    }
    for (QAction *action : actions)
        if (action->isVisible()) {
            place(metrics.horizontalAdvance(action->text()) + buttonPadding);
            row->addAction(action);
        }
    // A panel narrower than the widest row would hide its last switches again.
    int widest = 0;
    for (const QToolBar *bar : rows->findChildren<QToolBar *>())
        widest = qMax(widest, bar->sizeHint().width());
    rows->setMinimumWidth(widest);
    return rows;
}
