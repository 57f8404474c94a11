import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Korvana.Style
import Korvana.Components
import Korvana.Backend
import Korvana.Frame
import Korvana.Courses

// The payment proof upload ("/courses/<id>/payment-upload?tierId=…"): the order summary, the payment QR
// with its saving, and the proof chosen in the system's file dialog, then "Submit Payment".
PageScaffold {
    id: screen

    objectName: "paymentUploadScreen"

    readonly property alias upload: logic
    readonly property alias proofDialog: fileDialog
    readonly property alias qrDialog: saveDialog
    readonly property alias noticeDialog: notice
    readonly property var handler: logic.handler

    title: I18n.t("payments.upload.title")
    canGoBack: true
    onBackRequested: Router.backOr("/courses/" + logic.courseId + "/checkout")

    PaymentUploadLogic {
        id: logic
        courseId: Router.params.id || ""
        tierId: Router.params.tierId || ""
        language: I18n.language
        onNotice: (title, text) => {
            notice.title = title;
            notice.message = text;
            notice.open();
        }
        onQrSaved: Toasts.showSuccessMessage("", I18n.t("payments.upload.qr_saved"))
        onSubmitted: path => Router.replace(path)
    }

    Component.onDestruction: logic.close()

    FileDialog {
        id: fileDialog
        objectName: "proofFileDialog"
        title: I18n.t("payments.upload.choose_file")
        fileMode: FileDialog.OpenFile
        nameFilters: [I18n.t("payments.upload.images")]
        currentFolder: logic.proofFolder
        onAccepted: logic.pickFile(selectedFile)
    }

    FileDialog {
        id: saveDialog
        objectName: "qrSaveDialog"
        title: I18n.t("payments.upload.save_qr_title")
        fileMode: FileDialog.SaveFile
        nameFilters: ["PNG (*.png)"]
        currentFolder: logic.qrSaveFolder
        selectedFile: logic.qrSaveFolder + "/" + logic.qrFileName
        onAccepted: logic.saveQr(selectedFile)
    }

    AlertDialog {
        id: notice
        objectName: "paymentNotice"
        parent: Overlay.overlay
        focus: true
        tone: "warning"
    }

    Popup {
        id: qrView
        objectName: "qrFullView"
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
            onClicked: qrView.close()
        }
        Column {
            anchors.centerIn: parent
            spacing: Tokens.space4
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(qrView.width, qrView.height) * 0.6
                height: width
                source: logic.qrUrl
                asynchronous: true
                fillMode: Image.PreserveAspectFit
            }
            ActionButton {
                anchors.horizontalCenter: parent.horizontalCenter
                text: I18n.t("payments.upload.save_to_device")
                Accessible.name: text
                busy: logic.savingQr
                onClicked: saveDialog.open()
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: I18n.t("payments.upload.tap_to_close")
                font.pixelSize: Tokens.textLabel
                color: Tokens.textOnToast
            }
        }
    }

    StateView {
        anchors.fill: parent
        status: logic.status
        skeletonRows: 3
        errorTitle: I18n.t("payments.upload.load_failed")
        errorMessage: ""
        retryText: I18n.t("payments.go_back")
        onRetryRequested: screen.backRequested()

        Flickable {
            id: flick
            objectName: "uploadFlick"
            anchors.fill: parent
            contentHeight: content.implicitHeight + Tokens.space8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
            }

            Column {
                id: content
                width: Math.min(flick.width, Tokens.contentMaxWidth)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Tokens.space5

                Card {
                    objectName: "orderSummary"
                    width: parent.width
                    title: I18n.t("payments.upload.order_summary")
                    SummaryLine {
                        width: parent.width
                        label: logic.itemText
                        value: logic.baseText
                    }
                    SummaryLine {
                        width: parent.width
                        visible: logic.hasSaving
                        label: I18n.t("payments.upload.promo_applied", {
                                "label": logic.promotionLabel
                            })
                        value: "- " + logic.savingText
                        tone: "success"
                    }
                    SummaryLine {
                        objectName: "totalLine"
                        width: parent.width
                        label: I18n.t("payments.upload.total_to_pay")
                        value: logic.totalText
                        strong: true
                    }
                    Text {
                        width: parent.width
                        visible: logic.hasSaving
                        text: I18n.t("payments.upload.saving", {
                                "amount": logic.savingText.replace("NPR ", "")
                            })
                        font.pixelSize: Tokens.textLabel
                        font.weight: Tokens.weightSemiBold
                        color: Tokens.success
                        wrapMode: Text.Wrap
                    }
                }

                Card {
                    objectName: "scanAndPay"
                    width: parent.width
                    title: I18n.t("payments.upload.step1")
                    Item {
                        width: parent.width
                        height: Tokens.space16 * 3
                        Image {
                            id: qr
                            objectName: "paymentQr"
                            anchors.centerIn: parent
                            width: parent.height
                            height: parent.height
                            source: logic.qrUrl
                            asynchronous: true
                            fillMode: Image.PreserveAspectFit
                            Accessible.role: Accessible.Graphic
                            Accessible.name: I18n.t("payments.upload.payment_qr")
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: qr.status === Image.Error || qr.status === Image.Null
                            text: I18n.t("payments.upload.no_qr")
                            font.pixelSize: Tokens.textBody
                            color: Tokens.textMuted
                        }
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: Tokens.space3
                        ActionButton {
                            objectName: "viewQrButton"
                            variant: "secondary"
                            iconName: "eye"
                            text: I18n.t("payments.upload.view_qr")
                            Accessible.name: text
                            enabled: qr.status === Image.Ready
                            onClicked: qrView.open()
                        }
                        ActionButton {
                            objectName: "downloadQrButton"
                            variant: "secondary"
                            text: I18n.t("payments.upload.download_qr")
                            Accessible.name: text
                            busy: logic.savingQr
                            enabled: qr.status === Image.Ready
                            onClicked: saveDialog.open()
                        }
                    }
                    SummaryLine {
                        width: parent.width
                        label: I18n.t("payments.upload.total_amount")
                        value: logic.totalText
                        strong: true
                    }
                    Text {
                        width: parent.width
                        text: I18n.t("payments.upload.instruction")
                        font.pixelSize: Tokens.textLabel
                        color: Tokens.textSecondary
                        wrapMode: Text.Wrap
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: Tokens.lineHeightBody
                    }
                }

                Card {
                    objectName: "uploadProof"
                    width: parent.width
                    title: I18n.t("payments.upload.step2")

                    ListRow {
                        objectName: "pickProof"
                        width: parent.width
                        visible: !screen.handler.hasImage
                        iconName: "plus"
                        text: I18n.t("payments.upload.tap_to_upload")
                        subtitle: logic.preparing ? I18n.t("payments.upload.preparing") : I18n.t("payments.upload.supports")
                        enabled: !logic.preparing
                        onClicked: fileDialog.open()
                    }

                    Item {
                        width: parent.width
                        height: visible ? Tokens.space16 * 4 : 0
                        visible: screen.handler.hasImage
                        Image {
                            objectName: "proofPreview"
                            anchors.fill: parent
                            source: screen.handler.imageSource
                            sourceSize.height: height * 2
                            asynchronous: true
                            fillMode: Image.PreserveAspectFit
                            Accessible.role: Accessible.Graphic
                            Accessible.name: I18n.t("payments.history.screenshot")
                        }
                        IconButton {
                            objectName: "removeProof"
                            anchors.top: parent.top
                            anchors.right: parent.right
                            iconName: "trash-2"
                            label: I18n.t("payments.upload.remove")
                            enabled: !screen.handler.submitting
                            onClicked: screen.handler.removeImage()
                        }
                    }

                    ProgressBar {
                        width: parent.width
                        visible: screen.handler.submitting
                        indeterminate: true
                    }

                    ActionButton {
                        objectName: "submitPayment"
                        width: parent.width
                        visible: screen.handler.hasImage
                        text: screen.handler.submitting ? I18n.t("payments.upload.verifying") : I18n.t("payments.upload.submit")
                        Accessible.name: text
                        busy: screen.handler.submitting
                        onClicked: screen.handler.submitPayment()
                    }
                }
            }
        }
    }
}
