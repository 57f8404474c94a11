import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses

// The payment history ("/settings/payment-history"): one card per payment, newest first. Each time the
// window or the screen gains focus, and on "Refresh", the enrollment and payment queries are refreshed.
PageScaffold {
    id: screen

    objectName: "paymentHistoryScreen"

    readonly property alias history: logic

    title: I18n.t("payments.history.title")
    canGoBack: true
    onBackRequested: Router.replace("/settings")
    actions: [
        IconButton {
            objectName: "refreshHistory"
            iconName: "refresh-cw"
            label: I18n.t("payments.history.refresh")
            enabled: !logic.refreshing
            onClicked: logic.refresh()
        }
    ]

    PaymentHistoryLogic {
        id: logic
        language: I18n.language
    }

    Component.onCompleted: logic.refresh()

    Connections {
        target: screen.Window.window
        function onActiveChanged() {
            if (screen.Window.window && screen.Window.window.active)
                logic.refresh();
        }
    }

    Popup {
        id: proofView
        property string source
        objectName: "proofFullView"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            color: Tokens.scrim
        }
        MouseArea {
            anchors.fill: parent
            onClicked: proofView.close()
        }
        Column {
            anchors.centerIn: parent
            spacing: Tokens.space3
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: I18n.t("payments.history.screenshot")
                font.pixelSize: Tokens.textTitle
                font.weight: Tokens.weightSemiBold
                color: Tokens.textOnToast
            }
            Image {
                width: proofView.width * 0.8
                height: proofView.height * 0.75
                source: proofView.source
                fillMode: Image.PreserveAspectFit
            }
        }
    }

    StateView {
        anchors.fill: parent
        status: logic.status
        skeletonRows: 4
        emptyTitle: I18n.t("payments.history.empty_title")
        emptyMessage: I18n.t("payments.history.empty_text")
        onRetryRequested: logic.retry()

        ListView {
            id: list
            objectName: "paymentList"
            anchors.fill: parent
            clip: true
            spacing: Tokens.space3
            focus: true
            activeFocusOnTab: true
            keyNavigationEnabled: true
            model: logic.payments
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
            }
            header: Text {
                objectName: "paymentCount"
                width: list.width
                bottomPadding: Tokens.space3
                text: logic.countText
                font.pixelSize: Tokens.textLabel
                color: Tokens.textMuted
            }
            delegate: PaymentHistoryCard {
                required property var modelData
                required property int index
                objectName: "paymentCard"
                width: list.width
                payment: modelData
                current: ListView.isCurrentItem && list.activeFocus
                onOpenProof: url => {
                    proofView.source = url;
                    proofView.open();
                }
            }
        }
    }
}
