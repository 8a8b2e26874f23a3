#pragma once

#include <QString>

// Paths of the back office's endpoints: the workstation calls them, the development back office
// serves them.
namespace endpoints {
// The reachability check counts the server as reachable only when the body of this endpoint is
// exactly "ok".
inline const QString inet_status = QStringLiteral("/front/php_local/inet_status.php");
inline const QString login_ajax = QStringLiteral("/login_ajax.php");
inline const QString login_page = QStringLiteral("/login.php");
// This is the only path with a query string. getQuery matches "do=logout" in it to give the logout
// request the longer timeout.
inline const QString logout = QStringLiteral("/login.php?do=logout");
inline const QString check_connection = QStringLiteral("/front/php_local/answerToCheckConnection.php");
inline const QString statistic = QStringLiteral("/front/php_local/statistic.php");
inline const QString actual_base_struct = QStringLiteral("/front/php_local/actualBaseStruct.php");
inline const QString base_changes = QStringLiteral("/front/php_local/base_changes.php");
inline const QString need_download = QStringLiteral("/front/php_local/need_download.php");
inline const QString delete_rows = QStringLiteral("/front/php_local/delete_.php");
inline const QString data_to_local = QStringLiteral("/front/php_local/getDataToLocal.php");
inline const QString remains_report_data = QStringLiteral("/front/php_local/get_remains_report_data.php");
inline const QString receive_doc = QStringLiteral("/front/php_local/recieveDoc.php");
inline const QString get_deposit = QStringLiteral("/front/php_local/get_deposit.php");
inline const QString set_deposit = QStringLiteral("/front/php_local/set_deposit.php");
inline const QString update_t_certificates = QStringLiteral("/front/php_local/update_t_certificates.php");
inline const QString check_certificate = QStringLiteral("/front/php_local/check_certificate.php");
inline const QString return_local = QStringLiteral("/front/php_local/return_local.php");
}  // namespace endpoints
