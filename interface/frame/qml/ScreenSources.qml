pragma Singleton
import QtQuick

// Which file draws each address of the main area, by the router's route pattern ("/courses/[id]").
// A feature adds its screens here as they land; an address without one shows the not-found screen.
// A screen reads its parameters from Router.params.
QtObject {
    readonly property var screens: ({
            "/courses": "qrc:/qt/qml/Korvana/Courses/CourseCatalogueScreen.qml",
            "/courses/[id]": "qrc:/qt/qml/Korvana/Courses/CourseScreen.qml",
            "/courses/[id]/modules/[module-id]": "qrc:/qt/qml/Korvana/Courses/CourseModuleScreen.qml"
        })

    function source(route) {
        return screens[route] || "";
    }
}
