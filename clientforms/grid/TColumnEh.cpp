/*
 * Holds the look of one grid column and falls back to the grid for fonts and colours the column
 * has not been given. The setters of the look store their value and end in changed(), which tells
 * the grid at once. The position is asked of the grid and changed through it, and the dataset
 * field is looked up by name on each call, so neither can go stale here.
 */
#include "TColumnEh.h"

#include "DataSet.h"
#include "FCustomDataSet.h"
#include "TDBGridEh.h"

#include <QHeaderView>

TColumnEh::TColumnEh(TDBGridEh *grid, const QString &fieldName, bool designed)
    : m_grid(grid), m_fieldName(fieldName), m_designed(designed),
      m_width(grid->horizontalHeader()->defaultSectionSize())
{
}

Field *TColumnEh::field() const
{
    return m_grid->dataSource() ? m_grid->dataSource()->findField(m_fieldName) : nullptr;
}

int TColumnEh::index() const
{
    return m_grid->positionOf(this);
}

void TColumnEh::setIndex(int position)
{
    m_grid->moveColumn(this, position);
}

QString TColumnEh::titleCaption() const
{
    // Testing for null rather than empty lets an empty caption stand, while a null one brings back
    // the field's label, or the field name when there is no field.
    if (!m_caption.isNull())
        return m_caption;
    const Field *f = field();
    return f ? f->displayLabel() : m_fieldName;
}

void TColumnEh::setTitleCaption(const QString &caption)
{
    m_caption = caption;
    changed();
}

void TColumnEh::setWidth(int width)
{
    m_width = qMax(0, width);
    changed();
}

void TColumnEh::setChosenWidth(int width)
{
    // Set before the width, so that the mark already stands when the grid is told.
    m_widthChosen = true;
    setWidth(width);
}

void TColumnEh::setVisible(bool visible)
{
    m_visible = visible;
    changed();
}

QColor TColumnEh::color() const
{
    // Passing an invalid colour to setColor() makes the column follow the grid again.
    return m_color.isValid() ? m_color : m_grid->color();
}

void TColumnEh::setColor(const QColor &color)
{
    m_color = color;
    changed();
}

QColor TColumnEh::titleColor() const
{
    return m_titleColor.isValid() ? m_titleColor : m_grid->fixedColor();
}

void TColumnEh::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    changed();
}

void TColumnEh::setTitleImage(const QIcon &image)
{
    m_titleImage = image;
    changed();
}

QFont TColumnEh::font() const
{
    // The flag decides, not the font's value: a column given a font equal to the grid's no longer
    // follows later changes.
    return m_ownFont ? m_font : m_grid->font();
}

void TColumnEh::setFont(const QFont &font)
{
    m_font = font;
    m_ownFont = true;
    changed();
}

QColor TColumnEh::fontColor() const
{
    return m_fontColor.isValid() ? m_fontColor : m_grid->fontColor();
}

void TColumnEh::setFontColor(const QColor &color)
{
    m_fontColor = color;
    changed();
}

QFont TColumnEh::titleFont() const
{
    return m_ownTitleFont ? m_titleFont : m_grid->titleFont();
}

void TColumnEh::setTitleFont(const QFont &font)
{
    m_titleFont = font;
    m_ownTitleFont = true;
    changed();
}

QColor TColumnEh::titleFontColor() const
{
    return m_titleFontColor.isValid() ? m_titleFontColor : m_grid->titleFontColor();
}

void TColumnEh::setTitleFontColor(const QColor &color)
{
    m_titleFontColor = color;
    changed();
}

void TColumnEh::resetFonts()
{
    m_ownFont = m_ownTitleFont = false;
    m_fontColor = m_titleFontColor = QColor();
    changed();
}

void TColumnEh::setShowsCheckBoxes(bool on)
{
    m_checkBoxes = on;
    changed();
}

void TColumnEh::changed()
{
    m_grid->columnChanged(this);
}
