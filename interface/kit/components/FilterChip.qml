import QtQuick

// A chip that filters a list: pressing it turns the filter on or off; on, it shows a tick.
Chip {
    checkable: true
}
