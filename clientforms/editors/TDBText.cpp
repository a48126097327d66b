#include "TDBText.h"

#include "DataSet.h"
#include "Field.h"

#include <QMouseEvent>

TDBText::TDBText(QWidget *parent) : QLabel(parent) {}

void TDBText::click()
{
    if (isEnabled())
        emit clicked();
}

// The release reaches the label that took the press; a click is a release
// over the label, as for a button.
void TDBText::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        click();
    }
}

void TDBText::reset()
{
    const bool shows = field() && field()->dataSet()->isActive();
    setText(shows ? field()->displayText() : QString());
}
