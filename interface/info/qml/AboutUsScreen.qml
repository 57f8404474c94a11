import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Practice
import Korvana.Info

// "/about-us": the service's figures, the version and "Trusted Since", the user's own rating (the
// rating dialog) and the "Wall of Love ❤️" of five-star reviews.
PageScaffold {
    id: screen

    objectName: "aboutUsScreen"
    title: I18n.t("info.title.aboutUs")
    canGoBack: true
    focus: true

    onBackRequested: Router.backOr("/")

    AboutUs {
        id: about
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        Column {
            width: Math.min(parent.width, Tokens.contentMaxWidth)
            spacing: Tokens.space6

            VideoBanner {
                width: parent.width
                key: "about_us.main_screen_how_to"
            }

            StateView {
                width: parent.width
                visible: about.statsStatus !== "ready"
                status: about.statsStatus
                skeletonRows: 1
                onRetryRequested: about.retry()
            }

            Flow {
                objectName: "aboutUsStats"
                width: parent.width
                visible: about.statsStatus === "ready"
                spacing: Tokens.space4

                Repeater {
                    model: about.stats

                    delegate: Card {
                        required property var modelData

                        width: (parent.width - 3 * Tokens.space4) / 4
                        title: modelData.value
                        subtitle: I18n.t("info.aboutUs." + modelData.label)
                        Accessible.role: Accessible.StaticText
                        Accessible.name: I18n.t("info.aboutUs." + modelData.label) + ": " + modelData.value
                    }
                }
            }

            Column {
                width: parent.width
                spacing: Tokens.space1

                Label {
                    objectName: "aboutUsVersion"
                    text: I18n.t("info.aboutUs.version", {
                            "version": about.version
                        })
                    color: Tokens.textSecondary
                }

                Label {
                    objectName: "aboutUsTrustedSince"
                    visible: about.trustedSince !== ""
                    text: about.trustedSince === "" ? "" : I18n.t("info.aboutUs.trustedSince", {
                            "date": about.trustedSinceIn(I18n.language)
                        })
                    color: Tokens.textSecondary
                }
            }

            ActionButton {
                objectName: "rateUs"
                text: I18n.t("info.aboutUs.rateUs")
                iconName: "star"
                Accessible.name: text
                onClicked: rating.open()
            }

            SectionHeader {
                width: parent.width
                title: I18n.t("info.aboutUs.wall")
                Accessible.role: Accessible.Heading
                Accessible.name: title
            }

            StateView {
                width: parent.width
                visible: about.wallStatus !== "ready"
                status: about.wallStatus
                skeletonRows: 2
                onRetryRequested: about.retry()
            }

            Repeater {
                model: about.wall

                delegate: Card {
                    required property var modelData

                    objectName: "wallOfLoveCard"
                    width: parent.width
                    title: modelData.name
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.name + ": " + modelData.feedback

                    Label {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: "★★★★★  " + modelData.feedback
                        color: Tokens.textSecondary
                    }
                }
            }
        }
    }

    RateModal {
        id: rating

        parent: Overlay.overlay
        onCloseRequested: close()
        onRated: close()
    }
}
