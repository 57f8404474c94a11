// The course card as the catalogue and the home feed show it: four cards from the catalogue's rules
// (free, offer, enrolled, announced) with real pictures, drawn and kept as a screenshot; the badge and
// ribbon texts on screen, pictures loaded off the interface thread, Enter opening a card.
#include "CatalogueRules.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

// The QML modules are imported as static plugins, so "Korvana.Style" and the components resolve
// without plugin files on disk.
Q_IMPORT_QML_PLUGIN(Korvana_StylePlugin)
Q_IMPORT_QML_PLUGIN(Korvana_ComponentsPlugin)

using namespace korvana::courses;

namespace {

// Builds a file URL under the seeded storage tree taken from KORVANA_SOURCE_DIR.
QString imageUrl(const QString &name)
{
    return QUrl::fromLocalFile(
        qEnvironmentVariable("KORVANA_SOURCE_DIR") + "/service/seed/storage/kor-vana/courses/" + name)
        .toString();
}

// Visible texts reading `text` below `root`.
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &text)
{
    // Depth-first through the whole subtree. The class-name prefix also matches QQuickTextInput
    // and QQuickTextEdit, the text must match exactly, and hidden items are skipped.
    QList<QQuickItem *> out;
    for (QQuickItem *child : root->childItems()) {
        if (QByteArray(child->metaObject()->className()).startsWith("QQuickText")
            && child->property("text").toString() == text && child->isVisible())
            out << child;
        out << itemsNamed(child, text);
    }
    return out;
}

// An item of the visual tree by its object name.
QQuickItem *itemByName(QQuickItem *root, const QString &name)
{
    // Returns the first match in depth-first pre-order, or null when none is found.
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = itemByName(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

class TstCourseCard : public QObject {
    Q_OBJECT
private slots:
    void cardsShowTheirBadges()
    {
        const QJsonArray courses {
            QJsonObject { { "id", 1 }, { "title", QJsonObject { { "en", "Constitution of Nepal Essentials" } } },
                { "sub_title", QJsonObject { { "en", "Free primer for every PSC exam" } } }, { "is_free", true } },
            QJsonObject { { "id", 2 }, { "title", QJsonObject { { "en", "Primary Paper I: Foundations" } } },
                { "sub_title", QJsonObject { { "en", "Notes and practice: Foundations" } } }, { "is_free", false } },
            QJsonObject { { "id", 3 }, { "title", QJsonObject { { "en", "Section Officer Complete Preparation" } } },
                { "sub_title", QJsonObject { { "en", "Every paper of the written exam" } } }, { "is_free", false },
                { "is_coming_soon", true } },
            QJsonObject { { "id", 4 }, { "title", QJsonObject { { "en", "NRB Officer Interview" } } },
                { "sub_title", QJsonObject { { "en", "Announced" } } }, { "is_free", false },
                { "is_coming_soon", true } },
        };
        // Course 3 is enrolled as well as coming soon; the checks below expect exactly one each of
        // FREE, PREMIUM, Enrolled and COMING SOON, so enrollment has to win over "coming soon" for
        // course 3.
        QJsonArray cards = catalogueCards(courses, QJsonArray { QJsonObject { { "id", 3 } } },
            QJsonObject { { "1", true }, { "2", true }, { "3", true }, { "4", true } }, "en");
        const QStringList pictures { "constitution-essentials.png", "tsc-primary.png", "section-officer-complete.png",
            "nrb-interview.png" };
        // Pictures are matched by position, which assumes catalogueCards keeps the input order.
        // replace is needed because at returns a copy.
        for (int i = 0; i < cards.size(); ++i) {
            QJsonObject c = cards.at(i).toObject();
            c.insert("imageUrl", imageUrl(pictures.at(i)));
            cards.replace(i, c);
        }

        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Set before the component is created, so the Repeater's model binding finds cards on its
        // first evaluation.
        view.rootContext()->setContextProperty("cards", cards.toVariantList());
        const QString dir
            = QUrl::fromLocalFile(qEnvironmentVariable("KORVANA_SOURCE_DIR") + "/interface/courses/catalogue/qml")
                  .toString();
        QQmlComponent component(view.engine());
        // %1 becomes the source directory's URL, so CourseCard loads from the QML files on disk.
        // In onClicked, parent.parent climbs from the Row to the Rectangle that holds opened.
        component.setData(QStringLiteral(R"(
            import QtQuick
            import Korvana.Style
            import "%1"
            Rectangle {
                width: 1240; height: 320
                color: Tokens.background
                property int opened: -1
                Row {
                    x: Tokens.space5; y: Tokens.space5
                    spacing: Tokens.space4
                    Repeater {
                        model: cards
                        CourseCard {
                            objectName: "card" + index
                            width: 290
                            title: modelData.title
                            subtitle: modelData.subtitle
                            imageUrl: modelData.imageUrl
                            statusBadge: modelData.statusBadge
                            showOffer: modelData.showOffer
                            onClicked: parent.parent.opened = modelData.id
                        }
                    }
                }
            })")
                              .arg(dir)
                              .toUtf8(),
            QUrl());
        QQuickItem *root = qobject_cast<QQuickItem *>(component.create(view.rootContext()));
        QVERIFY2(root, qPrintable(component.errorString()));
        // The view owns the cards, so they and their pictures go with it.
        root->setParent(view.contentItem());
        // setParentItem puts root into the visual tree; without it nothing is drawn.
        root->setParentItem(view.contentItem());
        view.resize(1240, 320);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Badges by precedence; the ribbon only on the paid course with an offer.
        for (const QString &text : { "FREE", "PREMIUM", "Enrolled", "COMING SOON" })
            QCOMPARE(itemsNamed(root, text).size(), 1);
        // OFFER appears once in the whole view, and the next lines pin it to card1, which is
        // course 2.
        QCOMPARE(itemsNamed(root, "OFFER").size(), 1);
        QVERIFY(itemByName(root, "card1"));
        QVERIFY(!itemsNamed(itemByName(root, "card1"), "OFFER").isEmpty());

        // Every picture loads, asynchronously.
        QList<QQuickItem *> images;
        // A std::function is used so the lambda can call itself recursively.
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (QByteArray(item->metaObject()->className()).startsWith("QQuickImage"))
                images << item;
            for (QQuickItem *c : item->childItems())
                collect(c);
        };
        collect(root);
        // Four images, one for each card.
        QCOMPARE(images.size(), 4);
        for (QQuickItem *image : images) {
            QVERIFY(image->property("asynchronous").toBool());
            // 1 is Image.Ready; QTRY_COMPARE keeps polling until its default timeout.
            QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
        }

        // Enter on a focused card opens it.
        QQuickItem *second = itemByName(root, "card1");
        second->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&view, Qt::Key_Return);
        // card1 carries course id 2, which its onClicked writes into opened.
        QCOMPARE(root->property("opened").toInt(), 2);

        // The artifacts path comes from an environment variable here, not from a compile-time
        // macro.
        const QString out = qEnvironmentVariable("KORVANA_BINARY_DIR") + "/test-artifacts/catalogue";
        QDir().mkpath(out);
        // QTRY_VERIFY retries the grab and save until it succeeds or times out.
        QTRY_VERIFY(view.grabWindow().save(out + "/course-cards.png"));
    }
};

QTEST_MAIN(TstCourseCard)
#include "tst_course_card.moc"
