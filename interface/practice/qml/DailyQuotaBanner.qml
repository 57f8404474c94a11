import QtQuick
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Practice

// The daily quota banner, "full" or "compact"; nothing for an unlimited quota. When the quota is
// spent, pressing it opens the daily limit dialog.
Card {
    id: banner

    property var quota
    property string variant: "full"
    readonly property var model: presenter.banner

    signal dialogRequested

    visible: model.visible === true
    Accessible.role: model.pressable ? Accessible.Button : Accessible.StaticText
    Accessible.name: variant === "compact" ? (model.line || "") : (model.title || "")
    activeFocusOnTab: model.pressable === true
    Keys.onReturnPressed: if (model.pressable)
        banner.dialogRequested()
    Keys.onSpacePressed: if (model.pressable)
        banner.dialogRequested()

    QuotaPresenter {
        id: presenter
        quota: banner.quota
        variant: banner.variant
    }

    ColumnLayout {
        width: parent.width
        spacing: Tokens.space2
        RowLayout {
            visible: banner.variant !== "compact"
            Layout.fillWidth: true
            spacing: Tokens.space2
            Icon {
                name: banner.model.icon || "clock"
                color: banner.model.exhausted ? Tokens.danger : Tokens.accent
            }
            Label {
                Layout.fillWidth: true
                text: banner.model.title || ""
                font.weight: Tokens.weightSemiBold
            }
            Label {
                text: banner.model.countdown || ""
                color: Tokens.textSecondary
                font.pixelSize: Tokens.textCaption
            }
        }
        Label {
            visible: banner.variant === "compact"
            text: banner.model.line || ""
            font.pixelSize: Tokens.textLabel
        }
        QuotaBar {
            Layout.fillWidth: true
            percent: banner.model.percent || 0
            tone: banner.model.tone || "primary"
        }
        RowLayout {
            visible: banner.variant !== "compact"
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: banner.model.usedLine || ""
                font.pixelSize: Tokens.textCaption
                color: Tokens.textSecondary
            }
            Label {
                text: banner.model.remainingLine || ""
                font.pixelSize: Tokens.textCaption
                color: banner.model.exhausted ? Tokens.danger : Tokens.textSecondary
            }
        }
        Label {
            visible: banner.variant !== "compact" && (banner.model.enrolLine || "").length > 0
            text: banner.model.enrolLine || ""
            font.pixelSize: Tokens.textCaption
            color: Tokens.accent
        }
    }
    TapHandler {
        enabled: banner.model.pressable === true
        onTapped: banner.dialogRequested()
    }
}
