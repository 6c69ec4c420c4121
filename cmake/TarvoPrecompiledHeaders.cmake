# The desktop program's libraries parse the same Qt headers in every file; parsed
# once per library they build in about half the time.
option(TARVO_PCH "Precompile the Qt headers of the desktop program's libraries" ON)
if(NOT TARVO_PCH)
  return()
endif()
set(TARVO_QT_HEADERS
  <QAction> <QApplication> <QCheckBox> <QDialog> <QDir> <QFile> <QFileInfo> <QGridLayout> <QGroupBox>
  <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit> <QMainWindow> <QMdiArea> <QMdiSubWindow>
  <QMenu> <QPainter> <QPlainTextEdit> <QPointer> <QPushButton> <QRadioButton> <QString> <QStringList>
  <QTimer> <QTreeWidget> <QVBoxLayout> <QWidget>
  <functional> <memory> <optional> <string> <vector>)
# One precompiled header, made with the gauge (the library that needs nothing but
# Qt), serves them all: they share the compiler's options.
target_precompile_headers(tarvo_gauge PRIVATE ${TARVO_QT_HEADERS})
foreach(target tarvo_desktop tarvo_trees tarvo_ansi tarvo_window tarvo_frame tarvo_format_dialog)
  if(TARGET ${target})
    target_precompile_headers(${target} REUSE_FROM tarvo_gauge)
    # A header that does not fit the options is said so, not silently parsed anew.
    target_compile_options(${target} PRIVATE -Winvalid-pch)
  endif()
endforeach()
