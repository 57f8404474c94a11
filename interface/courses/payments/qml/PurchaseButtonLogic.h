#pragma once

#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

namespace korvana {
class Query;
}

// `BuyNowFab`'s state: nothing for a free course or an enrolled user, a placeholder while the enrollment
// rows load, else the offer of the default plan (with its end for the countdown) or the plan's price.
// The course comes from `course` when given, else from the course store by `courseId`.
class PurchaseButtonLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString courseId READ courseId WRITE setCourseId NOTIFY changed)
    Q_PROPERTY(QVariant course READ courseVariant WRITE setCourse NOTIFY changed)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    Q_PROPERTY(bool placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(bool hasPromotion READ hasPromotion NOTIFY changed)
    Q_PROPERTY(QString promotionTitle READ promotionTitle NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString countdownEnd READ countdownEnd NOTIFY changed)
    Q_PROPERTY(QString priceText READ priceText NOTIFY changed)
    Q_PROPERTY(QString target READ target NOTIFY changed)
public:
    explicit PurchaseButtonLogic(QObject *parent = nullptr);

    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &id);
    QVariant courseVariant() const { return m_course.toVariantMap(); }
    void setCourse(const QVariant &course);
    QString language() const { return m_language; }
    void setLanguage(const QString &language);

    bool isVisible() const;
    bool placeholder() const;
    bool hasPromotion() const;
    QString promotionTitle() const;
    QString heading() const;
    QString caption() const;
    QString countdownEnd() const;
    QString priceText() const;
    QString target() const;

signals:
    void changed();

private:
    QJsonObject course() const;
    struct State;
    State state() const;

    QString m_courseId;
    QJsonObject m_course;
    QString m_language = QStringLiteral("np");
    korvana::Query *m_enrollment;
};
