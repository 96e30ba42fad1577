# Precompiled headers. Nearly every source includes the same headers of the standard library,
# every test GoogleTest, every source of the windows and of their tests Qt's widget headers:
# parsed once per source, they take much of the build. With VX_PCH each library and test program
# parses them once, into a precompiled header that the compiler loads for each of its sources
# (CMake's target_precompile_headers). Only headers of the standard library and of the frameworks
# are precompiled, none of the program's own: a change to one still rebuilds only the sources
# that include it. A source keeps including all it uses (a build with VX_PCH=OFF checks that).
#
# ccache caches a source compiled with a precompiled header only with
# "sloppiness = pch_defines,time_macros" in its configuration; without it every such source is
# compiled anew.
option(VX_PCH "Precompile the standard, GoogleTest and Qt headers of each target" ON)

set(VX_PCH_STANDARD
    <algorithm> <array> <atomic> <cerrno> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <exception> <functional> <map> <memory> <mutex> <optional> <set> <stdexcept>
    <string> <string_view> <unordered_map> <utility> <vector>)
set(VX_PCH_TESTS <gtest/gtest.h> <chrono> <filesystem> <fstream> <limits> <sstream> <thread>)
set(VX_PCH_QT
    <QApplication> <QCheckBox> <QDialog> <QDialogButtonBox> <QFont> <QFontMetrics> <QGridLayout>
    <QGroupBox> <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QMdiArea> <QPainter>
    <QPlainTextEdit> <QPushButton> <QRadioButton> <QString> <QTimer> <QVBoxLayout> <QWidget>)
set(VX_PCH_QT_TESTS <QTest> <QAbstractButton> <QAction> <QComboBox> <QMenu> <QMenuBar>
                    <QScrollBar> <QSettings>)

# vx_precompile(target [TESTS] [QT]): the standard headers, with TESTS also GoogleTest's and
# those the tests use most, with QT the Qt widget headers (with both, also Qt's test headers).
function(vx_precompile target)
  if(NOT VX_PCH)
    return()
  endif()
  cmake_parse_arguments(_pch "TESTS;QT" "" "" ${ARGN})
  set(_headers ${VX_PCH_STANDARD})
  if(_pch_TESTS)
    list(APPEND _headers ${VX_PCH_TESTS})
  endif()
  if(_pch_QT)
    list(APPEND _headers ${VX_PCH_QT})
    if(_pch_TESTS)
      list(APPEND _headers ${VX_PCH_QT_TESTS})
    endif()
  endif()
  target_precompile_headers(${target} PRIVATE ${_headers})
endfunction()
