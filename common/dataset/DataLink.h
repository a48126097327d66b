#pragma once
#include <QStringList>

#include <functional>

class DataSet;
class Field;

// Connects a control (a grid, an editor, a detail dataset) to a dataset and
// receives its notifications. While the dataset's controls are disabled the
// links hear nothing but activeChanged; enabling them sends one
// dataSetChanged when anything was held back.
class DataLink
{
public:
    DataLink() = default;
    DataLink(const DataLink &) = delete;
    DataLink &operator=(const DataLink &) = delete;
    virtual ~DataLink();

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }
    bool isActive() const;

protected:
    friend class DataSet;
    virtual void activeChanged() {}
    // The records changed as a whole (open, refresh, repositioning).
    virtual void dataSetChanged() {}
    virtual void dataSetScrolled() {}
    // A field of the active record changed (nullptr: the whole record).
    virtual void recordChanged(Field *) {}
    virtual void editingChanged() {}
    // Before a post: controls write their pending text into the fields.
    virtual void updateData() {}

private:
    DataSet *m_dataSet = nullptr;
};

// The link of a detail dataset to its master: masterChanged when the
// master's current record (or one of the linked fields) changes or the
// master opens; masterDisabled when the master closes.
class MasterDataLink : public DataLink
{
public:
    std::function<void()> masterChanged;
    std::function<void()> masterDisabled;
    // ";"-separated master fields; a change of another field is no master change.
    QString fieldNames;

protected:
    void activeChanged() override;
    void dataSetChanged() override { changed(); }
    void dataSetScrolled() override { changed(); }
    void recordChanged(Field *field) override;

private:
    void changed();
};
