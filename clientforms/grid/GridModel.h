#pragma once
#include <QIdentityProxyModel>

class TDBGridEh;

// What the grid shows of its dataset model: the columns' captions, colours
// and fonts on top of the field values.
class GridModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    explicit GridModel(TDBGridEh *grid);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TDBGridEh *m_grid;
};
