# Document request (запрос документов), 80 mm paper, 48 characters a line.
# Lines come from the caller's table with columns item_name, count, price, summa.
page width=80 margin=4 chars=48

band page_header
text MemoTitle row=0 align=center bold=yes "Запрос документов № [numschet]"
line row=1 style=dashed
text Memo16 row=2 w=15 "Сотрудник:"
text Memo24 row=2 x=15 "[waiter]"
text Memo18 row=3 w=15 "Клиент:"
text Memo25 row=3 x=15 "[client]"

band column_titles
line row=0
text Memo3 row=1 w=3 "№"
text Memo4 row=1 x=3 w=21 "Наименование"
text Memo6 row=1 x=24 w=6 align=right "Кол."
text Memo5 row=1 x=30 w=8 align=right "Цена"
text Memo13 row=1 x=38 w=10 align=right "Сумма"
line row=2

band data
text Memo2 row=0 w=3 "[Line#]"
text MemoItem row=0 x=3 w=21 "[f_data_set."item_name"]"
text MemoCount row=0 x=24 w=6 align=right "[f_data_set."count"]"
text MemoPrice row=0 x=30 w=8 align=right "[f_data_set."price":money]"
text MemoSum row=0 x=38 w=10 align=right "[f_data_set."summa":money]"

band footer
line row=0
text Memo7 row=1 w=24 bold=yes "Всего:"
text Memo1 row=1 x=24 w=24 align=right bold=yes "[clearsum:money]"
