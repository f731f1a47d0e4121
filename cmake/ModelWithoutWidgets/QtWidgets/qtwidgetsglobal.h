// Every Qt Widgets header includes this one first. It stands in front of Qt's own only while the application
// model is compiled, so that a widget header reached by any path stops the build there.
#error "The application model is QtCore only: move widget code to the views."
