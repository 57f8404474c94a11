import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// "/about": what the service stands for, and "Go back".
PageScaffold {
    id: screen

    objectName: "aboutScreen"
    title: I18n.t("info.title.about")
    canGoBack: true
    focus: true

    onBackRequested: Router.backOr("/")

    readonly property var sections: [{
            "title": I18n.t("info.about.goalTitle"),
            "body": I18n.t("info.about.goal")
        }, {
            "title": I18n.t("info.about.mottoTitle"),
            "body": I18n.t("info.about.motto")
        }, {
            "title": I18n.t("info.about.visionTitle"),
            "body": I18n.t("info.about.vision")
        }, {
            "title": I18n.t("info.about.communityTitle"),
            "body": I18n.t("info.about.community")
        }, {
            "title": I18n.t("info.about.commitmentTitle"),
            "body": I18n.t("info.about.commitment")
        }]

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        Column {
            width: Math.min(parent.width, Tokens.contentMaxWidth)
            spacing: Tokens.space5

            Repeater {
                model: screen.sections

                delegate: Column {
                    required property var modelData

                    width: parent.width
                    spacing: Tokens.space2

                    Label {
                        width: parent.width
                        text: modelData.title
                        font.pixelSize: Tokens.textTitle
                        font.weight: Tokens.weightSemiBold
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }

                    Label {
                        width: parent.width
                        text: modelData.body
                        wrapMode: Text.Wrap
                        color: Tokens.textSecondary
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: Tokens.lineHeightBody
                    }
                }
            }

            ActionButton {
                objectName: "aboutGoBack"
                variant: "secondary"
                text: I18n.t("info.about.goBack")
                focus: true
                Accessible.name: text
                onClicked: Router.backOr("/")
            }
        }
    }
}
