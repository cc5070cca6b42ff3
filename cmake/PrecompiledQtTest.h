// The parts of Qt Test the tests include, precompiled once for the targets that link Qt Test and Qt
// Widgets (cmake/Orvale.cmake). qtest.h itself stays out: it reads which other Qt modules the target links.
#include "PrecompiledQt.h"

#include <QtCore/qabstractitemmodel.h>
#include <QtCore/qbitarray.h>
#include <QtCore/qcborarray.h>
#include <QtCore/qcbormap.h>
#include <QtCore/qcborvalue.h>
#include <QtCore/qdatetime.h>
#include <QtCore/quuid.h>

#include <QtGui/qicon.h>
#include <QtGui/qpixmap.h>
#include <QtGui/qregion.h>
#include <QtGui/qvector2d.h>
#include <QtGui/qvector3d.h>
#include <QtGui/qvector4d.h>
#include <QtTest/qbenchmark.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtestassert.h>
#include <QtTest/qtestcase.h>
#include <QtTest/qtestdata.h>
#include <QtTest/qtestevent.h>
#include <QtTest/qtesteventloop.h>
#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>
#include <QtTest/qtestsystem.h>
#include <QtTest/qtesttouch.h>
#include <QtWidgets/QSizePolicy>
