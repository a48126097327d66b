#pragma once
#include <QDialog>
#include <QHash>
#include <QList>

#include "DataSet.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QTabBar;
class QTabWidget;
class QToolButton;
class TDBEdit;
class TDBGridEh;
class TFormMain;
class TFTable;

// The card owner editor: one owner of the owners list with his photo,
// sound, dates, weights, notes and extra fields, and the issue, change and
// take-back of his keys. While it is open it owns the posting of CARDS: the
// duplicate-name question, the operator's group and firm restriction, the
// extra-field text and the journal entry of each change.
class TFormCard : public QDialog
{
    Q_OBJECT
public:
    // tag 1: opened from a lookup; Esc then answers OK as well.
    TFormCard(TFormMain &main, int tag);
    ~TFormCard() override;

    // The close query: an action asks for the post (true when nothing is
    // left unposted); a form asks to close (9315 for an edited owner).
    bool PostRequest();
    // Puts the picture of the file into the owner's row (into edit first);
    // a file that cannot be read or is no picture is refused with a word.
    bool LoadPhoto(const QString &file);
    bool CloseRequest();
    // The close request, then the previous or next owner of the list; false
    // when the close request refused.
    bool MoveToOwner(bool next);

    // Text typed into an edit that has not reached its field: the focus is
    // still there, or the write was refused (another operator held the row).
    bool HasTypedText() const;
    // Writes it into the fields; false, told, when a write was refused.
    bool WriteTypedText();
    // Drops the owner's edits and the typed text; false when the cancel failed.
    bool DiscardEdits();

    // The extra-field controls in FIELDS order (tag: the field's id) and the notes.
    QList<QComboBox *> AddFieldList;
    QPlainTextEdit *MemoNotes;
    QTabWidget *PageControlFields;
    QTabBar *PageControlStatus;
    QLineEdit *EditComment;
    TDBEdit *DBEditName1, *DBEditName2, *DBEditName3, *DBEditTabN;
    TDBEdit *DBEditGroup, *DBEditFirm, *DBEditDepartment, *DBEditPost;
    QLabel *ImagePhoto;
    TDBGridEh *DBGridCurKeys;
    QAction *ActionLoadPhoto, *ActionSavePhoto, *ActionClearPhoto, *ActionPreviewPhoto;
    QAction *ActionLoadSound, *ActionSaveSound, *ActionDeleteSound, *ActionPlaySound;
    QAction *ActionPutCard, *ActionEditCard, *ActionGetCard, *ActionWebCam, *ActionScan;
    QAction *ActionSelectNext, *ActionSkipTabN, *ActionCheckSameFIO;
    // Navigation (FormCardNavigation.cpp): the owners list and the data
    // navigator's post, cancel and refresh; the photo by the web camera and
    // the desk card reader.
    QAction *ActionPrior, *ActionNext, *ActionNavPost, *ActionNavCancel, *ActionNavRefresh;
    QAction *ActionCreatePhoto, *ActionExtReader;
    // Printing (FormCardPrint.cpp): the current key's layout previewed or
    // printed (tag 1), the personal card with the remembered layout (tag of
    // ActionPerCard) or one chosen first.
    QAction *ActionPreviewMaket, *ActionPrintMaket, *ActionPerCard, *ActionSelectPerCard;
    QLabel *LabelMaketFor;
    TDBEdit *DBEditMaket, *DBEditWGraph;
    QToolButton *ButtonMaket;

    // A layout for the owner's current key, posted and sent to the
    // controllers as a layout change. False when the post failed.
    bool SetKeyMaket(int maketId);

    // The status, group, firm, department and post pickers' common step:
    // a chosen id goes into the key column (a new firm clears the department).
    void SetReference(const QString &column, int id, int firmOfDepartment = 0);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void accept() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setReferenceShown(const QString &column, int id);
    QWidget *createNamesPanel();
    QWidget *createPhotoPanel();
    QWidget *createKeysPanel();
    void createFieldPages();
    QWidget *fieldPage(const QString &caption);
    void createActions();
    void ActionScanExecute();
    void createMaketActions();
    QWidget *createNavigation(QMenu *ownerMenu, QMenu *keysMenu);
    void showOwner();
    QWidget *createMaketPanel();
    void setMaketEnabling(bool hasKey);
    void PerCardExecute(bool ask);
    void pickMaket();
    void loadSettings();
    void saveSettings();
    void installPostHandlers();
    void restorePostHandlers();
    void TableCardsBeforePost(DataSet &cards);
    void TableCardsAfterPost(DataSet &cards, int commentType);
    void journalOwnerChange(int owner, int commentType);
    void showFields();
    void showPhoto();
    void followStoredPhoto();
    void editOwner();
    void markFieldsChanged();
    void setEnabling();
    void pickReference(TDBEdit *edit, const char *column, int kind);
    void StatusChange(int index);
    bool ownerVisible(int id);

    TFormMain &m_main;
    TFTable *m_cards;
    DataSet::Event m_beforePost, m_afterPost, m_beforeDelete, m_afterDelete;
    int m_deletedOwner = 0;
    bool m_fieldsChanged = false;
    bool m_filling = false;
    int m_postState = 0; // the state the post started in (insert or edit)
    QString m_shownPhoto; // the owner and photo moment (CDPHOTO) shown
    QList<QWidget *> m_visitorHidden;
    QHash<TDBEdit *, QWidget *> m_pickers;
};
