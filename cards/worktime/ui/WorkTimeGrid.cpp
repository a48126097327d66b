#include "WorkTimeGrid.h"

#include "ClientDataSet.h"
#include "WorkTimeTables.h"

#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

TWorkTimeGrid::TWorkTimeGrid(const QString &name, TClientDataSet *table, const TWorkTimeTables &tables, QWidget *parent)
    : QTableView(parent), m_table(table), m_model(new ClientDataSetModel(table, this))
{
    setObjectName(name);
    m_model->rowRole = [&tables, table](const Record &record, int role) -> QVariant {
        if (role == Qt::BackgroundRole) {
            const std::optional<QColor> color = tables.RowBackground(table, record);
            return color ? QVariant(*color) : QVariant();
        }
        if (role == Qt::FontRole && tables.RowBold(table, record)) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    };
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TWorkTimeGrid::rowChosen);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TWorkTimeGrid::rowChosen,
                Qt::UniqueConnection);
        FollowTable();
    });
}

void TWorkTimeGrid::ShowOnly(const QStringList &fields)
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        setColumnHidden(c, !fields.isEmpty() && !fields.contains(m_model->fieldOf(c)->fieldName(), Qt::CaseInsensitive));
    resizeColumnsToContents();
}

std::vector<WTGridColumn> TWorkTimeGrid::FilterColumns() const
{
    std::vector<WTGridColumn> columns;
    for (const Field *field : m_table->fields()) {
        const int c = columnOf(field->fieldName());
        columns.push_back({field->fieldName(), c >= 0 && !isColumnHidden(c), !field->isCalculated(),
                           TWorkTimeTables::IsDateTimeField(field)});
    }
    return columns;
}

int TWorkTimeGrid::columnOf(const QString &field) const
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->fieldOf(c)->fieldName().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QString TWorkTimeGrid::cellText(int row, const QString &field) const
{
    const int c = columnOf(field);
    return c < 0 ? QString() : m_model->index(row, c).data().toString();
}

void TWorkTimeGrid::FollowTable()
{
    if (!m_table->isActive() || m_table->recordCount() == 0)
        return;
    const int row = m_table->recNo() - 1;
    if (row >= 0 && row < m_model->rowCount() && currentIndex().row() != row)
        selectRow(row);
}

void TWorkTimeGrid::rowChosen(const QModelIndex &current)
{
    if (!current.isValid() || current.row() >= m_table->recordCount() || m_table->recNo() - 1 == current.row())
        return;
    m_table->gotoBookmark({m_table->recordAt(current.row()).position, {}});
}

QString WorkTimeGridHtml(const TWorkTimeGrid *grid, const QString &title)
{
    const QAbstractItemModel *model = grid->model();
    QString html = QStringLiteral("<h3>%1</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>")
                       .arg(title.toHtmlEscaped());
    for (int c = 0; c < model->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            html += QStringLiteral("<th>%1</th>").arg(model->headerData(c, Qt::Horizontal).toString().toHtmlEscaped());
    html += QStringLiteral("</tr>");
    for (int r = 0; r < model->rowCount(); ++r) {
        const QVariant background = model->index(r, 0).data(Qt::BackgroundRole);
        html += background.isValid()
                    ? QStringLiteral("<tr bgcolor=\"%1\">").arg(background.value<QColor>().name())
                    : QStringLiteral("<tr>");
        for (int c = 0; c < model->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                html += QStringLiteral("<td>%1</td>").arg(model->index(r, c).data().toString().toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

void PrintWorkTimeGrid(const TWorkTimeGrid *grid, const QString &title, QWidget *parent)
{
    QTextDocument document;
    document.setHtml(WorkTimeGridHtml(grid, title));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(title);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&document](QPrinter *target) { document.print(target); });
    preview.exec();
}
