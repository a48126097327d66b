#pragma once
#include <QColor>
#include <QFrame>
#include <QImage>

#include <functional>

class DataSet;
class FBDatabase;
class QLabel;

// The person an event brings to a card layout or a photo strip: the
// person's card layout, the text of an event-table field by its name, the
// photo (null without one) and the colour of the event's journal row
// (invalid: none).
struct TPersonRow
{
    int pCard = 0;
    int pMaket = 0;
    std::function<QString(const QString &field)> text;
    QImage photo;
    QColor colour;
};

// A card layout shown on a plan: a white panel over the plan object holding
// the controls of one layout (or of every layout, when the object names
// none: then only the controls of the person's own layout show). Card fields
// show the event's values and the photo the person's picture.
class TCardLayoutPanel : public QFrame
{
    Q_OBJECT
public:
    // events: the monitor's event table, whose field names card fields take.
    TCardLayoutPanel(FBDatabase &database, const DataSet &events, int maketId, QWidget *parent);

    int MaketID() const { return m_maketId; }
    // Makes the controls anew at the zoom (per cent); a panel that shows a
    // person shows him again.
    void Rebuild(int zoom);
    // Shows the person: only the controls of no layout and of the person's
    // layout, fields and photo filled, in the row's colour.
    void ShowPerson(const TPersonRow &row);

    // The event-table field a card field stored under that name shows; none
    // when neither the event table nor the owner's mapping knows it.
    static QString EventFieldOf(const QString &stored, const DataSet &events);

private:
    void addLayout(int maketId, int zoom, bool everyLayout);
    void addBackground(int maketId, const QByteArray &image, bool stretch, bool everyLayout);
    QLabel *addControl(int maketId, bool everyLayout);

    FBDatabase &m_database;
    const DataSet &m_events;
    int m_maketId;
    // The person shown, with the texts his fields had then.
    TPersonRow m_shown;
};
