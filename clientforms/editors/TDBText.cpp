#include "TDBText.h"

#include "DataSet.h"
#include "Field.h"

TDBText::TDBText(QWidget *parent) : QLabel(parent) {}

void TDBText::reset()
{
    const bool shows = field() && field()->dataSet()->isActive();
    setText(shows ? field()->displayText() : QString());
}
