#pragma once

// The FTP upload and download calls of the PC client's COM object: one file between this
// machine and the project's FTP host ("MYSERVER"), synchronously on the caller's thread.

#include <cstdint>
#include <string>

#include "pal/types.h"
#include "wexclient/ftp/ftp_common.h"

namespace wexcli::ftp {

// S_OK or E_FAIL. The mode is sent in decimal with SITE CHMOD after the upload.
pal::HRESULT FtpUpLoadFile(const FtpSettings& settings, const std::string& strLoginName,
                           const std::string& strPassword, const std::string& strHostFile,
                           const std::string& strLocalFile, std::int16_t sMode);
pal::HRESULT FtpDownLoadFile(const FtpSettings& settings, const std::string& strLoginName,
                             const std::string& strPassword, const std::string& strHostFile,
                             const std::string& strLocalFile);

// Deletes the cached copies of a file about to be downloaded: the files "<name>*<extension>" in
// "<Windows>/Temporary Internet Files" and its Cache1 to Cache4 subfolders (files only).
void ClearCachedCopies(const std::string& strWindowsDir, const std::string& strLocalFile);

}  // namespace wexcli::ftp
