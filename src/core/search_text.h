#pragma once

#include <QString>

// The one upper-casing used for searchable copies of names (items, clients) and for what the
// user types into a search field, so that both sides compare alike. Unicode case mapping:
// Russian and Kazakh letters (Ә Ғ Қ Ң Ө Ұ Ү Һ І) as well as Latin ones.
QString search_upper(const QString& text);
