#pragma once
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

// The hardware tree's nodes: drawn and edited by the delegate the tree had
// (the table tools' drawing once they are attached), then a node of a row
// with a sound gets the sound picture at the right end of its text. The
// bold font of what the service works on is the items' own.
class THardTreeDelegate : public QStyledItemDelegate
{
public:
    // base: the delegate that draws and edits the nodes (kept, not owned); none: plain drawing.
    explicit THardTreeDelegate(QAbstractItemDelegate *base, QObject *parent = nullptr);

    // Whether the node at the index carries a sound.
    std::function<bool(const QModelIndex &)> hasSound;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // Where the sound picture of the node goes (empty when its text is).
    QRect SoundRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    QPointer<QAbstractItemDelegate> m_base;
};
