#pragma once

// The report viewer control: an in-process control of the class registry under
// {0DEF32F8-170F-46F8-B1FF-4BF7443F5F25} (registered by the library's DllRegisterServer), hosted
// with pal::com::CAxWindow. Its IDispatch has two methods, each taking one text:
//
//   1  a command: "Close" empties the view; other commands are ignored.
//   2  a report: the path of a report file relative to the program folder (the folder of the
//      running program). A PDF file is shown page under page, a text file as CP949 text, and
//      anything else (an unknown kind, a missing file, a path leading out of the folder) as a
//      message saying so. Nothing is run or fetched.
//
// The viewer's window text names what it shows ("" when empty, the file name when a report is
// shown, the message otherwise).

#include "pal/com/guid.h"
#include "pal/types.h"

namespace ozviewer {

inline constexpr pal::CLSID kViewerClass = pal::com::MakeGuid("{0DEF32F8-170F-46F8-B1FF-4BF7443F5F25}");
inline constexpr const char* kViewerClassText = "{0DEF32F8-170F-46F8-B1FF-4BF7443F5F25}";
inline constexpr pal::LONG kDispIdCommand = 1;
inline constexpr pal::LONG kDispIdReport = 2;

}  // namespace ozviewer
