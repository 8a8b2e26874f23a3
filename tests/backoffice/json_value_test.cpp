/*
 * Tests two helpers of the HTTP client, table row by table row. get_json_value returns one member
 * of a JSON object as text. For text that is not such an object, it returns the text as it is,
 * except that socket and host-not-found errors get a connection hint put in front. form_body joins
 * key=value fields into one percent-encoded UTF-8 form body.
 */
#include "backoffice/http_client.h"
#include "backoffice/http_request.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

TEST(JsonValue, MemberOrExplainedText)
{
    struct Case {
        QString text, key, expected;
    };
    // Numbers and booleans come back in their JSON spelling ("5", "true"). Only socket and host
    // errors gain the hint, so a bare code such as no_internet passes through unchanged.
    const Case cases[] = {
        {R"({"type":"error","message":"Неверный пароль"})", "message", "Неверный пароль"},
        {R"({ "message" : "a \"quoted\" word" })", "message", R"(a "quoted" word)"},
        {R"({"id":5,"ok":true})", "id", "5"},
        {R"({"id":5,"ok":true})", "ok", "true"},
        {"Socket Error # 11001 Host not found.", "message", "Проверьте подключение к интернету. Socket Error # 11001 Host not found."},
        {"Host not found: cloud.example", "message", "Проверьте подключение к интернету. Host not found: cloud.example"},
        {"no_internet", "message", "no_internet"},
        {"", "message", ""},
        // an object without the member, and JSON that is not an object, come back as they are
        {R"({"type":"error"})", "message", R"({"type":"error"})"},
        {R"(["message"])", "message", R"(["message"])"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDM_HTTP::get_json_value(c.text, c.key), c.expected) << c.text.toStdString();
}

TEST(FormBody, FieldsArePercentEncodedUtf8)
{
    // A field without '=' becomes a key with an empty value. '&', '=', '+', '%' and space inside a
    // value are all escaped, so '+' cannot be read back as a space.
    const QByteArray body = form_body({"login=кассир.cafe", "password=a&b=c d+%", "chk=1", "flag", "empty="});
    EXPECT_EQ(body, "login=%D0%BA%D0%B0%D1%81%D1%81%D0%B8%D1%80.cafe&password=a%26b%3Dc%20d%2B%25&chk=1&flag=&empty=");
    // what a server's form decoder reads back
    const QUrlQuery parsed(QString::fromLatin1(body));
    // Decoding the body with QUrlQuery must give back the exact original values, Cyrillic
    // included.
    EXPECT_EQ(parsed.queryItemValue("password", QUrl::FullyDecoded), "a&b=c d+%");
    EXPECT_EQ(parsed.queryItemValue("login", QUrl::FullyDecoded), "кассир.cafe");
    EXPECT_TRUE(form_body({}).isEmpty());
}
