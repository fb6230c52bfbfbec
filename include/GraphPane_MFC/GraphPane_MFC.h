#pragma once

// The chart library: the chart window, its panes and graphs.

#include "GraphPane_MFC/chartvalue.h"
#include "GraphPane_MFC/subchart.h"
#include "GraphPane_MFC/tchart.h"
