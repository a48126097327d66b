#pragma once
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStringList>

class Field;
class TDBGridEh;

// One column of a data grid, bound to a dataset field by name. A value that
// was never set follows the grid: the colour and fonts are the grid's, the
// caption is the field's display label. Every change shows at once.
class TColumnEh
{
public:
    enum class ButtonStyle { Auto, DropDown, Ellipsis, None };

    TColumnEh(TDBGridEh *grid, const QString &fieldName, bool designed);

    TDBGridEh *grid() const { return m_grid; }
    QString fieldName() const { return m_fieldName; }
    // The field of the grid's dataset with that name, or none.
    Field *field() const;
    // Declared by the form rather than made from the dataset's fields; only
    // such a column's caption belongs to the stored layout.
    bool isDesigned() const { return m_designed; }

    // Position among the grid's columns.
    int index() const;
    void setIndex(int position);

    QString titleCaption() const;
    void setTitleCaption(const QString &caption);
    int width() const { return m_width; }
    void setWidth(int width);
    // A width the user chose (by dragging, in a saved layout, as his default):
    // the column no longer grows by itself to fit its values.
    void setChosenWidth(int width);
    bool isWidthChosen() const { return m_widthChosen; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    QColor color() const;
    void setColor(const QColor &color);
    QColor titleColor() const;
    void setTitleColor(const QColor &color);
    QFont font() const;
    void setFont(const QFont &font);
    QColor fontColor() const;
    void setFontColor(const QColor &color);
    QFont titleFont() const;
    void setTitleFont(const QFont &font);
    QColor titleFontColor() const;
    void setTitleFontColor(const QColor &color);
    // A picture drawn before the title's caption; none when null.
    QIcon titleImage() const { return m_titleImage; }
    void setTitleImage(const QIcon &image);
    // The fonts and their colours follow the grid again.
    void resetFonts();

    // The grid does not edit the column's cells (the field may still be set).
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // The cells show check boxes for yes/no values.
    bool showsCheckBoxes() const { return m_checkBoxes; }
    void setShowsCheckBoxes(bool on);
    ButtonStyle buttonStyle() const { return m_buttonStyle; }
    void setButtonStyle(ButtonStyle style) { m_buttonStyle = style; }
    // Texts the cell's editor offers in a drop-down (the field turns them into its values).
    QStringList pickList() const { return m_pickList; }
    void setPickList(const QStringList &texts) { m_pickList = texts; }

private:
    friend class TDBGridEh;
    void changed();

    TDBGridEh *m_grid;
    QString m_fieldName;
    bool m_designed;
    QString m_caption; // null: the field's label
    int m_width;
    bool m_widthChosen = false;
    bool m_visible = true;
    QColor m_color, m_titleColor, m_fontColor, m_titleFontColor; // invalid: the grid's
    QFont m_font, m_titleFont;
    QIcon m_titleImage;
    bool m_ownFont = false, m_ownTitleFont = false;
    bool m_checkBoxes = false;
    bool m_readOnly = false;
    ButtonStyle m_buttonStyle = ButtonStyle::Auto;
    QStringList m_pickList;
};
