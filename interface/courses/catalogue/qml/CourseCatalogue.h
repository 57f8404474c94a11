#pragma once

#include <QAbstractListModel>
#include <QJsonValue>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

#include "CatalogueRules.h"

namespace korvana {
class Query;
}

// The grid's cards as a list model, so that a further page adds rows instead of resetting the view
// (its position and current card stay). Roles: cardId, title, subtitle, imageUrl, statusBadge, showOffer.
class CatalogueCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Takes the new cards: appended rows are inserted, changed rows updated, anything else resets.
    void update(const QVariantList &cards);

private:
    QVariantList m_cards;
};

// The catalogue screen's state for QML: the selected chip, the filters, and the queries behind the
// category chips, the enrolled courses, the paged grid and its promotion flags. The screen only draws
// what this decides.
class CourseCatalogue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString language MEMBER m_language NOTIFY changed)
    Q_PROPERTY(bool isAdmin READ isAdmin WRITE setIsAdmin NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // "all", "mine" or "category"; categoryId holds the category while "category".
    Q_PROPERTY(QString selection READ selection NOTIFY changed)
    Q_PROPERTY(QVariant categoryId READ categoryId NOTIFY changed)
    Q_PROPERTY(QVariantList categoryChips READ categoryChips NOTIFY changed)
    Q_PROPERTY(bool categoriesLoading READ categoriesLoading NOTIFY changed)
    Q_PROPERTY(QString activeFilter READ activeFilter NOTIFY changed)
    Q_PROPERTY(QStringList filterLabels READ filterLabels CONSTANT)
    Q_PROPERTY(bool showHidden READ showHidden NOTIFY changed)
    Q_PROPERTY(QString hiddenToggleLabel READ hiddenToggleLabel NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *cardModel READ cardModel CONSTANT)
    // "loading", "empty", "error" or "ready".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool fetchingNextPage READ fetchingNextPage NOTIFY changed)
public:
    explicit CourseCatalogue(QObject *parent = nullptr);

    bool isAdmin() const { return m_isAdmin; }
    void setIsAdmin(bool admin);
    QString title() const;
    QString selection() const { return m_selection; }
    QVariant categoryId() const { return m_categoryId.toVariant(); }
    QVariantList categoryChips() const;
    bool categoriesLoading() const;
    QString activeFilter() const;
    QStringList filterLabels() const;
    bool showHidden() const { return m_filters.showHidden; }
    QString hiddenToggleLabel() const;
    QVariantList cards() const;
    QAbstractItemModel *cardModel() const { return m_cardModel; }
    QString status() const;
    QString emptyText() const;
    bool fetchingNextPage() const;

    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectMyCourses();
    Q_INVOKABLE void selectCategory(const QVariant &id);
    Q_INVOKABLE void pressFilter(const QString &label);
    Q_INVOKABLE void toggleHidden();
    // Called as the grid scrolls: fetches the next page when the end is near.
    Q_INVOKABLE void viewMoved(double contentY, double viewHeight, double contentHeight);
    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    void followFilters();
    void followPromotionFlags();
    QJsonArray loadedCourses() const;

    QString m_language = QStringLiteral("en");
    bool m_isAdmin = false;
    QString m_selection = QStringLiteral("all");
    QJsonValue m_categoryId;
    korvana::courses::CatalogueFilterState m_filters;
    korvana::Query *m_categories;
    korvana::Query *m_enrolled;
    korvana::Query *m_courses;
    korvana::Query *m_flags;
    CatalogueCardModel *m_cardModel;
};
