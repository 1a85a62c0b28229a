#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The prompt editor's logic. The route's page only hosts a sheet (a 480-wide dialog in desktop
// style); closing the sheet by any means closes the page. Three modes: add a new own prompt,
// change an own prompt, read a community prompt.
class PromptsAddChangeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap params READ params WRITE setParams NOTIFY paramsChanged)
    Q_PROPERTY(int routeKey MEMBER m_routeKey NOTIFY paramsChanged)
    Q_PROPERTY(Mode mode READ mode NOTIFY paramsChanged)
    Q_PROPERTY(bool readOnly READ readOnly NOTIFY paramsChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY paramsChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY paramsChanged)
    Q_PROPERTY(QString promptTitle READ promptTitle NOTIFY textsChanged)
    Q_PROPERTY(QString promptDesc READ promptDesc NOTIFY textsChanged)
    Q_PROPERTY(QString promptContent READ promptContent NOTIFY textsChanged)
    // The field being edited: 0 none, 1 title, 2 description, 3 content.
    Q_PROPERTY(int activeField READ activeField WRITE setActiveField NOTIFY activeFieldChanged)
    Q_PROPERTY(int sheetId READ sheetId NOTIFY sheetIdChanged)
    Q_PROPERTY(bool desktopStyle READ desktopStyle CONSTANT)
public:
    enum class Mode { Add, Change, View };
    Q_ENUM(Mode)

    static constexpr int showDelay = 100; // ms from creation to the sheet
    static constexpr int dataErrorCloseDelay = 50; // ms from the data-error toast to closing

    explicit PromptsAddChangeState(QObject *parent = nullptr);
    ~PromptsAddChangeState() override;

    QVariantMap params() const { return m_params; }
    void setParams(const QVariantMap &params);
    Mode mode() const { return m_mode; }
    bool isAdd() const { return m_isAdd; }
    bool readOnly() const { return m_noUsed; }
    QString heading() const;
    QString buttonText() const;
    QString promptTitle() const { return m_title; }
    QString promptDesc() const { return m_desc; }
    QString promptContent() const { return m_content; }
    int activeField() const { return m_activeField; }
    void setActiveField(int field);
    int sheetId() const { return m_sheetId; }
    // The sheet is a 480-wide dialog (decided when the page is built).
    bool desktopStyle() const { return m_desktopStyle; }

    // Once the view is complete: checks the parameters, then fills the fields and asks the view
    // for the sheet 100 ms later.
    Q_INVOKABLE void start();
    // The view opened the sheet as panel `panelId` of Dialogs.
    Q_INVOKABLE void sheetOpened(int panelId);
    // The button: checks the three texts in order, then adds or changes the prompt.
    Q_INVOKABLE void commit(const QString &title, const QString &desc, const QString &content);
    // Closes the sheet, and with it the page.
    Q_INVOKABLE void closeSheet();

    void getData();
    void setTextPro();
    void addPrompts(const QString &title, const QString &desc, const QString &content);
    void changePrompts(const QString &title, const QString &desc, const QString &content);
    void goSync();

signals:
    void paramsChanged();
    void textsChanged();
    void activeFieldChanged();
    void sheetIdChanged();
    // The view shows the sheet (Dialogs.showNorvoEditContentDialog) and reports its id.
    void showSheetRequested();

private:
    void panelsRemoved();
    void closePage();

    QVariantMap m_params;
    int m_routeKey = -1;
    bool m_isAdd = false;
    bool m_noUsed = false;
    QString m_promptsId;
    Mode m_mode = Mode::Change;
    QString m_title;
    QString m_desc;
    QString m_content;
    int m_activeField = 0;
    int m_sheetId = -1;
    bool m_started = false;
    bool m_closing = false;
    bool m_desktopStyle = false;
};
