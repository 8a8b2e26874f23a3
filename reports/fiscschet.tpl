# Paid-bill copy (счет об оплате), 80 mm paper, 48 characters a line.
page width=80 margin=4 chars=48

band page_header
text Memo14 row=0 align=center bold=yes "[restname]"
text Memo17 row=1 align=center bold=yes "Счет №: [numschet]"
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
text Memo42 row=9 w=15 visible=no "Баллы:"
text Memo43 row=9 x=12 visible=no "[point_inf]"

band column_titles
line row=0
text Memo3 row=1 w=3 "№"
text Memo4 row=1 x=3 w=21 "Наименование"
text Memo6 row=1 x=24 w=6 align=right "Кол."
text Memo5 row=1 x=30 w=8 align=right "Цена"
text Memo13 row=1 x=38 w=10 align=right "Сумма"
text Memo4a row=2 x=3 w=21 "Скидка / Сервис"
line row=3

band group_header field=dvs_id
text Memo33 row=0 bold=yes visible=no "[f_data_set."dvs_name"]"

band data
text Memo2 row=0 w=3 "[Line#]"
text MemoItem row=0 x=3 w=21 "[f_data_set."item_name"]"
text MemoCount row=0 x=24 w=6 align=right "[f_data_set."count"]"
text MemoPrice row=0 x=30 w=8 align=right "[f_data_set."price":money]"
text MemoSum row=0 x=38 w=10 align=right "[f_data_set."summa":money]"
text Memo39 row=1 x=3 w=21 visible=no "[f_data_set."d_inf":money] / [f_data_set."s_inf":money]"
text Memo40 row=1 x=24 w=24 visible=no align=right "[f_data_set."disc_p"]% / [f_data_set."serv_p"]%"

band group_footer field=dvs_id
text Memo35 row=0 w=36 visible=no "Сумма по \"[f_data_set."dvs_name"]\":"
text Memo34 row=0 x=36 w=12 align=right visible=no "[SUM(f_data_set."summa")]"

band footer
line row=0
text Memo7 row=1 w=30 "Всего:"
text Memo28 row=1 x=30 w=18 align=right "[clearsum:money]"
text Memo9 row=2 w=30 "Обслуживание [servicepercent]%:"
text Memo8 row=2 x=30 w=18 align=right "[servicesum:money]"
text Memo11 row=3 w=30 "Скидка [discountpercent]%:"
text Memo10 row=3 x=30 w=18 align=right "[discountsum:money]"
text Memo21 row=4 w=24 bold=yes "Итого:"
text Memo12 row=4 x=24 w=24 align=right bold=yes "[totalsum:money]"
text Memo1 row=5 w=30 "Сумма:"
text Memo30 row=5 x=30 w=18 align=right "[sumfromclient:money]"
text Memo31 row=6 w=30 "Сдача:"
text Memo32 row=6 x=30 w=18 align=right "[cash:money]"
text Memo22 row=7 w=30 visible=no "НДС [tax_percent]%:"
text Memo29 row=7 x=30 w=18 align=right visible=no "[tax:money]"
line row=8 style=dashed
text Memo38 row=9 align=center "[infrow]\n[note]"
text MemoWeb row=10 align=center "[web_address]"
text memoOFD row=11 align=center visible=no "Фискальный чек № [ofd_number]\nИНK: [ink]\nРНK: [rnk]\nЗНК: [znk]\nВремя: [ofd_dt]\nОператор фискальных данных\nПроверить чек можно на сайте оператора фискальных данных\n\n*** СПАСИБО ЗА ПОКУПКУ ***"
text MemoLoyalty row=12 align=center visible=no "Система лояльности\n[loyalty]"

band page_footer
barcode BarCode1 row=0 x=9 w=30 h=4 "[barcode]"
