# Pre-payment receipt (чек об предоплате), 80 mm paper, 48 characters a line.
page width=80 margin=4 chars=48

band page_header
text Memo14 row=0 align=center bold=yes "[restname]"
text MemoTitle row=1 align=center bold=yes "Предоплата по счету №: [numschet]"
line row=2 style=dashed
text Memo15 row=3 w=15 "Дата:"
text Memo23 row=3 x=15 "[dtdate]"
text Memo16 row=4 w=15 "Сотрудник:"
text Memo24 row=4 x=15 "[waiter]"
text Memo18 row=5 w=15 "Клиент:"
text Memo25 row=5 x=15 "[client]"
text Memo19 row=6 w=15 "Стол:"
text Memo27 row=6 x=15 "[table]"
text Memo36 row=7 w=15 visible=no "Кол-во гостей:"
text Memo37 row=7 x=15 visible=no "[guest_count]"
text Memo20 row=8 w=15 "Вид оплаты:"
text Memo26 row=8 x=15 "[typepay]"

band footer
line row=0
text Memo1 row=1 w=24 bold=yes "Внесено:"
text Memo30 row=1 x=24 w=24 align=right bold=yes "[sumfromclient:money]"
line row=2 style=dashed
text Memo38 row=3 align=center "[infrow]"
text MemoWeb row=4 align=center "[web_address]"
