import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Backend
import Korvana.Account

// `DeleteAccountConfirmationModal`: the e-mail typed back confirms; no screen offers it yet. The flow
// (AccountDeletion) keeps its state; this sheet only draws it. It cannot close while deleting.
Sheet {
    id: sheet

    objectName: "deleteAccountDialog"
    title: "Delete Account"
    closePolicy: deletion.isDeleting ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)

    // The account's e-mail, or empty when it is not known.
    property string accountEmail: {
        const session = AuthProvider.session;
        return session && session.user && session.user.email ? session.user.email : "";
    }

    property AccountDeletion deletion: AccountDeletion {
        onChanged: {
            if (!isOpen && sheet.opened)
                sheet.close();
        }
    }

    onAboutToShow: deletion.open(accountEmail)
    onClosed: deletion.close()

    Label {
        width: parent.width
        wrapMode: Text.Wrap
        text: "This permanently deletes your account and removes your access to Korvana."
    }

    Label {
        width: parent.width
        wrapMode: Text.Wrap
        color: Tokens.textSecondary
        text: "Your profile and account data cannot be recovered after this action."
    }

    Label {
        width: parent.width
        wrapMode: Text.Wrap
        color: Tokens.textSecondary
        text: "Active App Store purchases remain managed by Apple. You can manage or cancel subscriptions from your Apple ID settings."
    }

    FormField {
        id: emailField

        objectName: "deleteAccountEmail"
        width: parent.width
        visible: sheet.deletion.isConfirming
        label: "Type your email to confirm"
        placeholderText: sheet.deletion.placeholder
        errorText: sheet.deletion.validationMessage
        field.enabled: !sheet.deletion.isDeleting
        onTextChanged: sheet.deletion.typedEmail = text
        onVisibleChanged: if (visible)
            field.forceActiveFocus()
        onAccepted: sheet.deletion.pressPrimary()
    }

    Row {
        spacing: Tokens.space2
        layoutDirection: Qt.RightToLeft
        width: parent.width

        ActionButton {
            objectName: "deleteAccountPrimary"
            variant: "danger"
            text: sheet.deletion.isDeleting ? "Deleting your account…" : sheet.deletion.primaryButtonText
            busy: sheet.deletion.isDeleting
            enabled: !sheet.deletion.isConfirming || sheet.deletion.canConfirm
            focus: true
            Accessible.name: text
            onClicked: sheet.deletion.pressPrimary()
        }

        ActionButton {
            objectName: "deleteAccountCancel"
            variant: "secondary"
            text: "Cancel"
            enabled: !sheet.deletion.isDeleting
            Accessible.name: text
            onClicked: sheet.close()
        }
    }
}
