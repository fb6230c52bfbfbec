#pragma once

// The INFO data keys: small integers that name the session values of a host link
// (GetData / SetData of the server object and the data-exchange commands).

namespace wexsvr {

enum InfoKey : int {
    INFO_SERVER_KEY = 0,
    INFO_SERVER_LIST = 1,
    INFO_NAME = 2,
    INFO_PASSWORD = 3,
    INFO_SIGNON_GRADE = 4,
    INFO_EMERGENCY = 5,
    INFO_LOCAL_IP = 6,
    INFO_EMP_EMPLOYNO = 7,
    INFO_CUST_COMMID = 9,
    INFO_CUST_ACCNUM = 10,
    INFO_CUST_JUMUN_GB = 11,
    INFO_CUST_HTS_GRADE = 12,
    INFO_CUST_SOCIAL_NO = 13,
    INFO_SIGNON_RQ = 14,
    INFO_SIGNON_RP = 15,
    INFO_FEPSBJ = 17,
    INFO_SNASBJ = 18,
    INFO_MID = 19,
    INFO_HOST = 20,
    INFO_DATE = 21,
    INFO_TIME = 22,
    INFO_KSBR = 23,
    INFO_MVBR = 24,
    INFO_BPNO = 25,
    INFO_RECEIVE_TIME = 26,
    INFO_BP_TIME = 27,
    INFO_ISSIGNON = 28,
    INFO_COMMSTATUS = 29,
    INFO_ADDRESS_NAME = 30,
    INFO_ADDRESS = 31,
    INFO_PORT = 32,
    INFO_PROTOCOL = 33,
    INFO_USERTYPE = 34,
    INFO_PROJECT_NAME = 36,
    INFO_MULTI_ACCOUNT_FIRST = 37,
    INFO_MULTI_ACCOUNT_COUNT = 38,
    INFO_MULTI_ACCOUNT_GET = 39,
    INFO_MULTI_ACCOUNT_LAST = 43,
    INFO_SESSIONKEY = 44,
    INFO_MAECHEGB = 51,
    INFO_CONNECT_COUNT = 53,
    INFO_ISCONNECT = 54,
    INFO_KEY55 = 55,
    INFO_CUST_OTP = 56,
    INFO_SVR_SHAREDATA_MAP = 57,
    INFO_SERVER_HWND = 58,
    INFO_INFO_GRADE = 59,
    INFO_ISVALIDSERVERKEY = 60,
    INFO_SVR_SHAREDATA_MAP_REMOVE = 61,
    INFO_WDATE = 62,
    INFO_COOKIEFROMPRJ = 64,
    INFO_KEY75 = 75,
    INFO_KEY99 = 99,
    INFO_ISDEVSERVER = 104,
    INFO_SERVER_BASETIME = 105,
    INFO_SERVER_BASECOUNTER = 106,
    INFO_LANGUAGE = 113,
};

// Change notices that a link sends its clients after a key was set.
inline constexpr int NOTICE_SIGNON_CHANGED = -3;
inline constexpr int NOTICE_SIGNON_LIST_CHANGED = -4;

}  // namespace wexsvr
