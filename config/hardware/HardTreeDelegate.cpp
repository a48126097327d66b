/*
 * Hands the drawing, sizing and editing of tree nodes to a wrapped delegate, or to the Qt styled
 * delegate when there is none, and paints a sound picture after the text of the nodes that
 * hasSound accepts. The base draws first and the picture goes over it, at the place SoundRect
 * works out from the style's text area. The base is held by a guarded pointer, so each method
 * tests it anew and falls back to the Qt behaviour once that delegate is destroyed.
 */
#include "HardTreeDelegate.h"

#include "ImageList.h"
#include "ObjectIcons.h"

#include <QApplication>
#include <QPainter>

THardTreeDelegate::THardTreeDelegate(QAbstractItemDelegate *base, QObject *parent)
    : QStyledItemDelegate(parent), m_base(base)
{
}

void THardTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_base)
        m_base->paint(painter, option, index);
    else
        QStyledItemDelegate::paint(painter, option, index);
    // An unset hasSound is tested first, since calling an empty std::function throws.
    if (!hasSound || !hasSound(index))
        return;
    const QRect place = SoundRect(option, index);
    if (!place.isEmpty())
        ImageListApp().draw(*painter, place.topLeft(), ObjectActionImage(QStringLiteral("ActionSound")));
}

QSize THardTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return m_base ? m_base->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
}

QWidget *THardTreeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    return m_base ? m_base->createEditor(parent, option, index) : QStyledItemDelegate::createEditor(parent, option, index);
}

void THardTreeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    m_base ? m_base->setEditorData(editor, index) : QStyledItemDelegate::setEditorData(editor, index);
}

void THardTreeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    m_base ? m_base->setModelData(editor, model, index) : QStyledItemDelegate::setModelData(editor, model, index);
}

QRect THardTreeDelegate::SoundRect(const QStyleOptionViewItem &given, const QModelIndex &index) const
{
    // A copy, because initStyleOption fills in the node's own text and font, on which the text
    // area and the width below depend.
    QStyleOptionViewItem option = given;
    initStyleOption(&option, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    if (text.isEmpty() || option.text.isEmpty())
        return {};
    const QSize size = ImageListApp().size();
    // Text that starts at 40 and measures 60 puts the picture at 106, six pixels past its end.
    const int right = text.left() + option.fontMetrics.horizontalAdvance(option.text) + 6;
    return QRect(QPoint(right, text.top() + (text.height() - size.height()) / 2), size);
}
