// Every Qt Gui header includes this one first. It stands in front of Qt's own only while the application
// model is compiled, so that a GUI header reached by any path stops the build there.
#error "The application model is QtCore only: move GUI code to the views."
