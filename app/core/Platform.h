#pragma once

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

// The one place that answers "what platform is this?". Tests override any answer so the
// phone and Windows paths can be exercised on Linux.
class Platform : public QObject {
    Q_OBJECT
public:
    enum class Brightness { light, dark };
    Q_ENUM(Brightness)

    static Platform &instance();

    // Lower-case operating system name: "windows", "android", "ios", "macos" or "linux".
    QString operatingSystem() const;
    QString operatingSystemVersion() const;
    // The platform's preferred locale names, most preferred first ("fr_FR", "en_US"); empty when
    // it reports none.
    QStringList preferredLocales() const;
    // The most preferred of them, or none when it reports none.
    std::optional<QString> preferredLocale() const;
    Brightness brightness() const;
    // Logical size of the application window; empty when there is no window yet.
    QSizeF windowSize() const;

    bool isDesktop() const;
    bool isPhone() const { return !isDesktop(); }
    // Desktop platforms, or a window whose shortest logical side exceeds 600. Evaluated at every call.
    bool useDesktopStyle() const;

    // Test and host hooks. An override stays until reset.
    void overrideOperatingSystem(const QString &name);
    void overridePreferredLocale(std::optional<QString> locale);
    void overridePreferredLocales(const QStringList &locales);
    void overrideWindowSize(QSizeF size);
    void setBrightness(Brightness brightness);
    void resetOverrides();

signals:
    void brightnessChanged(Platform::Brightness brightness);

private:
    Platform();
    bool eventFilter(QObject *watched, QEvent *event) override;
    Brightness systemBrightness() const;

    std::optional<QString> m_operatingSystem;
    std::optional<QStringList> m_preferredLocales;
    std::optional<QSizeF> m_windowSize;
    Brightness m_brightness = Brightness::light;
};

bool isDesktop();
bool useDesktopStyle();
