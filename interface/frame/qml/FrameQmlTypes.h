#pragma once

// QML faces of the frame's stores: the program-wide instances, owned by C++.

#include "FrameServices.h"
#include "FrameRoot.h"
#include "RemoteConfig.h"

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>

namespace korvana::frame {

struct LanguageStoreQml {
    Q_GADGET
    QML_FOREIGN(korvana::frame::LanguageStore)
    QML_NAMED_ELEMENT(LanguageStore)
    QML_SINGLETON
public:
    static LanguageStore *create(QQmlEngine *, QJSEngine *);
};

struct ThemeStoreQml {
    Q_GADGET
    QML_FOREIGN(korvana::frame::ThemeStore)
    QML_NAMED_ELEMENT(ThemeStore)
    QML_SINGLETON
public:
    static ThemeStore *create(QQmlEngine *, QJSEngine *);
};

struct PreferencesStoreQml {
    Q_GADGET
    QML_FOREIGN(korvana::frame::PreferencesStore)
    QML_NAMED_ELEMENT(PreferencesStore)
    QML_SINGLETON
public:
    static PreferencesStore *create(QQmlEngine *, QJSEngine *);
};

struct ReaderStoreQml {
    Q_GADGET
    QML_FOREIGN(korvana::frame::ReaderStore)
    QML_NAMED_ELEMENT(ReaderStore)
    QML_SINGLETON
public:
    static ReaderStore *create(QQmlEngine *, QJSEngine *);
};

// The program's router and the sidebar's persisted state, made by the composition root.
struct RouterQml {
    Q_GADGET
    QML_FOREIGN(korvana::frame::Router)
    QML_NAMED_ELEMENT(Router)
    QML_SINGLETON
public:
    static Router *create(QQmlEngine *, QJSEngine *);
};

struct SidebarStateQml {
    Q_GADGET
    QML_FOREIGN(korvana::frame::SidebarState)
    QML_NAMED_ELEMENT(SidebarState)
    QML_SINGLETON
public:
    static SidebarState *create(QQmlEngine *, QJSEngine *);
};

// `useRemoteConfig` for one screen.
struct RemoteConfigQml {
    Q_GADGET
    QML_FOREIGN(korvana::frame::RemoteConfig)
    QML_NAMED_ELEMENT(RemoteConfig)
};

// Date and time formatting for screens (US English forms and Bikram Sambat dates).
class Dates : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    static Dates *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE QString formatTime(const QString &hourMinute) const;
    Q_INVOKABLE QString formatDate(const QDateTime &date) const;
    Q_INVOKABLE QDateTime createLocalTargetDate(const QDateTime &date, const QString &time) const;
    Q_INVOKABLE QString formatNepaliDate(const QVariant &date) const;
    // A BS date (see NepaliDate::fromVariant for what `date` may be) in `pattern` and `language`
    // ("en" or "np"); the error text when it cannot be converted.
    Q_INVOKABLE QString formatBs(const QVariant &date, const QString &pattern = QStringLiteral("ddd DD, MMMM YYYY"),
        const QString &language = QStringLiteral("en")) const;
    // {year, month, date, day, adDate} of a BS date, or {error} when it cannot be converted.
    Q_INVOKABLE QVariantMap toBs(const QVariant &date) const;
};

} // namespace korvana::frame
