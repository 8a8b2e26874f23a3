# Item sticker with the old price, label 58 x 40 mm, 24 characters a line.
page width=58 height=40 margin=2 top=1.5 bottom=1.5 chars=24

band page_header
text MemoName row=0 bold=yes "[item_name]"
text MemoArticul row=1 "Арт.: [articul]"
text MemoDescr row=2 wrap=no "[descr]"
text MemoOldPrice row=3 "[old_price]"
text MemoPrice row=4 align=right bold=yes size=1.5 "[price:money]"

band page_footer
barcode barcode row=0 x=2 w=20 h=3 "[barcode]"
