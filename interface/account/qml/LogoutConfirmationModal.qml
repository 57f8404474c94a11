import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Account

// `LogoutConfirmationModal`: asks before signing out; the sign-out itself replaces the route with
// "/login". It stays open, busy, while the sign-out runs.
ConfirmDialog {
    id: dialog

    objectName: "logoutConfirmation"
    parent: Overlay.overlay
    modal: true
    title: "Logout Confirmation"
    message: "Are you sure you want to logout?"
    cancelText: "Cancel"
    confirmText: signOut.isSigningOut ? "Logging out..." : "Logout"
    destructive: true
    busy: signOut.isSigningOut

    SignOut {
        id: signOut

        onChanged: {
            if (!isSigningOut && dialog.opened)
                dialog.close();
        }
    }

    // The user asked to sign out: "Logout" takes the focus (the footer's first button); Escape cancels.
    onOpened: {
        const confirm = dialog.footer ? dialog.footer.children[0] : null;
        if (confirm)
            confirm.forceActiveFocus(Qt.TabFocusReason);
    }
    onConfirmed: signOut.start()
}
